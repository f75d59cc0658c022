// The windows' run through the real office onto a disk that fills up or turns
// read-only half way, as a user meets it: every output left is complete, and
// every box says in words what went wrong. As root (a small tmpfs).
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <iostream>

#include "OdfFiles.h"
#include "TestOffice.h"
#include "shell/Yield.h"
#include "support/Scopes.h"
#include "support/ScriptedUi.h"
#include "update/BatchRun.h"
#include "update/BatchRunDoubles.h"

namespace vm {
namespace {

// The output folder's failure would meet every further file: the run stops
// at it, in one box that says how many files were not done.
TEST(OfficeSaveRun, AFullOrReadOnlyDiskLeavesCompleteOutputsAndStopsTheRunInOneBox) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a small tmpfs";
  struct Case {
    const char* what;
    const char* size;
    bool readOnlyAfterFirst;
    QString words;
  };
  const Case cases[] = {
      {"full disk", "300k", false, QStringLiteral("No space left on the disk: ")},
      {"turns read-only", "4m", true, QStringLiteral("cannot be written: the disk is read-only.")},
  };
  QTemporaryDir sources;
  ASSERT_TRUE(sources.isValid());
  test::ListOfFiles files;
  for (int i = 0; i < 60; ++i) {
    files.paths << sources.path() + QStringLiteral("/file %1.ods").arg(i);
    test::MakeSpreadsheet(files.paths.back(), test::kMadeMeta);
  }
  test::TestOffice();
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    QTemporaryDir output;
    const QByteArray mountPoint = QFile::encodeName(output.path());
    const QByteArray options = QByteArray("size=") + test.size;
    ASSERT_EQ(::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, options.constData()), 0);
    test::ScriptedUiScope ui;
    test::Choices choices;
    choices.folder = output.path() + QLatin1Char('/');
    choices.useFileName = true;
    test::Display display;
    bool busy = false;
    bool readOnly = false;
    test::YieldHookScope hook([&] {
      if (test.readOnlyAfterFirst && !readOnly &&
          QFileInfo::exists(output.path() + QStringLiteral("/file 0.ods")))
        readOnly =
            ::mount("tmpfs", mountPoint.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    });
    RunBatch(busy, files, choices, display, nullptr);

    int failures = 0;
    for (const auto& message : ui->messages) {
      if (message.caption != QLatin1String("Application Error")) continue;
      ++failures;
      EXPECT_TRUE(message.text.contains(test.words)) << qPrintable(message.text);
      EXPECT_FALSE(message.text.contains(QStringLiteral("0x"))) << qPrintable(message.text);
      if (failures == 1)
        std::cout << test.what << ": " << qPrintable(message.text.section(QLatin1Char('\r'), 0, 0))
                  << "\n";
    }
    EXPECT_EQ(failures, 1);
    const QStringList left =
        QDir(output.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    EXPECT_FALSE(left.isEmpty());
    ASSERT_FALSE(ui->messages.empty());
    EXPECT_TRUE(ui->messages.back().text.contains(
        QStringLiteral("The run was stopped: %1 files were not done.").arg(60 - left.size())))
        << qPrintable(ui->messages.back().text);
    for (const QString& name : left) {
      const auto saved = test::ReadOdf(output.path() + QLatin1Char('/') + name);
      EXPECT_TRUE(name.startsWith(QStringLiteral("file ")) && saved && saved->meta)
          << qPrintable(name);
    }
    std::cout << test.what << ": " << left.size() << " complete outputs, " << failures
              << " boxes\n";
    ::umount2(mountPoint.constData(), MNT_DETACH);
  }
}

}  // namespace
}  // namespace vm
