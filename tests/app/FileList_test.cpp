/*
 * Checks the file list model: positions are one-based, duplicates stay in insertion order, lookup
 * is case-sensitive, and removal, exchange and clearing behave as expected. It also checks that
 * positions outside 1..count fail, and that the model shows one column with its header.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>

#include "app/FileList.h"
#include "shell/Failure.h"

namespace vm {
namespace {

TEST(FileList, KeepsOrderAndDuplicatesAndComparesCaseSensitively) {
  FileList list;
  // In Fatal mode the tester stops the test at the first inconsistent signal or index, so every
  // append, removal, exchange and clear below is also checked as a model change.
  QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
  list.AppendFile(QStringLiteral("/data/b.ods"));
  list.AppendFile(QStringLiteral("/data/a.ods"));
  list.AppendFile(QStringLiteral("/data/b.ods"));
  EXPECT_EQ(list.FileCount(), 3);
  // Position 1 is the first path appended, so the repeated /data/b.ods sits at positions 1 and 3.
  EXPECT_EQ(list.FileAt(1), QStringLiteral("/data/b.ods"));
  EXPECT_EQ(list.FileAt(2), QStringLiteral("/data/a.ods"));
  EXPECT_TRUE(list.ListContains(QStringLiteral("/data/a.ods")));
  EXPECT_FALSE(list.ListContains(QStringLiteral("/data/A.ods")));

  // Removing position 1 shifts the rest up: b, a, b becomes a, b.
  list.RemoveAt(1);
  EXPECT_EQ(list.FileAt(1), QStringLiteral("/data/a.ods"));
  list.ExchangeTexts(1, 2);
  EXPECT_EQ(list.FileAt(1), QStringLiteral("/data/b.ods"));
  EXPECT_EQ(list.FileAt(2), QStringLiteral("/data/a.ods"));
  list.ClearFiles();
  EXPECT_EQ(list.FileCount(), 0);
}

TEST(FileList, PositionsOutsideTheListFail) {
  FileList list;
  list.AppendFile(QStringLiteral("/x.ods"));
  // With one entry only position 1 is valid; 0 and -1 lie below the range and 2 lies above it.
  for (int position : {0, 2, -1}) {
    EXPECT_THROW(list.FileAt(position), Failure) << position;
    EXPECT_THROW(list.RemoveAt(position), Failure) << position;
  }
  // The failed removals left the single entry in place.
  EXPECT_EQ(list.FileCount(), 1);
}

TEST(FileList, ShowsOneColumnWithItsHeader) {
  FileList list;
  list.SetColumnHeader(QStringLiteral("Calc File(s)"));
  list.AppendFile(QStringLiteral("/x.ods"));
  EXPECT_EQ(list.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Calc File(s)"));
  EXPECT_EQ(static_cast<QAbstractItemModel&>(list).columnCount(), 1);
  // Model row 0 is list position 1.
  EXPECT_EQ(list.data(list.index(0)).toString(), QStringLiteral("/x.ods"));
}

}  // namespace
}  // namespace vm
