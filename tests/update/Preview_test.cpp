// The preview: one row per listed file in run order, its values now and as
// the run would save them, and why a file would be refused; read in the
// background by the built-in engine, writing nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "engines/builtin/BuiltinEngine.h"
#include "files/TestFiles.h"
#include "support/Poll.h"
#include "update/BatchRunDoubles.h"
#include "update/PreviewModel.h"
#include "update/PreviewPlan.h"
#include "update/PreviewWindow.h"

namespace vm::preview {
namespace {

using namespace std::chrono_literals;

class PreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const QByteArray fixture =
        test::ReadFile(QStringLiteral(VELLUMARK_SOURCE_DIR "/tests/data/builtin/sales.ods"));
    ASSERT_FALSE(fixture.isEmpty());
    Add("in/good.ods", fixture);
    Add("in/text.ods", "just some words, no package");    // another format
    Add("in/cut.ods", fixture.left(fixture.size() / 2));  // a damaged package
    Add("other/good.ods", fixture);                       // same output name as in/good.ods
    Add("in/kept.ods", fixture);
    QDir().mkpath(dir.filePath("out"));
    test::WriteFile(dir.filePath("out/kept.ods"), "an older result");
    choices.folder = dir.filePath("out") + QDir::separator();
    choices.changeTo = {Property::Title};
  }
  void Add(const QString& name, const QByteArray& bytes) {
    test::WriteFile(dir.filePath(name), bytes);
    files.paths << dir.filePath(name);
  }
  std::vector<Row> ReadAll(const Choices& snapshot) {
    std::vector<Row> rows = PlanRows(files, snapshot);
    const auto reader = engines::builtin::MakeBuiltinEngine();
    for (Row& row : rows) ReadRow(row, *reader, snapshot);
    return rows;
  }
  QStringList OutputFolder() const {
    return QDir(dir.filePath("out")).entryList(QDir::Files | QDir::Hidden);
  }

  QTemporaryDir dir;
  test::ListOfFiles files;
  test::Choices choices;
};

TEST_F(PreviewTest, EachFileSaysWhatTheRunWouldDoAndWhy) {
  choices.texts[Property::Title] = QStringLiteral("New title");
  struct Expected {
    Status status;
    const char* reasonHas;
  };
  const Expected expected[] = {
      {Status::WillChange, ""},
      {Status::NeedsOffice, ""},
      {Status::Refused, ""},
      {Status::Refused, "already saved"},
      {Status::WillChange, "Replaces an existing file"},
  };
  const std::vector<Row> rows = ReadAll(SnapshotOf(choices, /*officeAvailable=*/true));
  ASSERT_EQ(rows.size(), std::size(expected));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].source, files.paths[int(i)]) << i;  // run order
    EXPECT_EQ(rows[i].status, expected[i].status) << i << " " << rows[i].reason.toStdString();
    EXPECT_TRUE(rows[i].reason.contains(QString::fromUtf8(expected[i].reasonHas)))
        << i << " " << rows[i].reason.toStdString();
  }
  EXPECT_FALSE(rows[2].reason.isEmpty());  // the damage is named
  EXPECT_EQ(rows[0].output, dir.filePath("out/good.ods"));
  EXPECT_EQ(rows[0].current.title, QStringLiteral("Quarterly sales"));
  EXPECT_EQ(rows[0].next.title, QStringLiteral("New title"));
  EXPECT_EQ(rows[0].next.subject, rows[0].current.subject);
  // With the built-in engine alone another format is refused, not sent on.
  EXPECT_EQ(ReadAll(SnapshotOf(choices, false))[1].status, Status::Refused);
  // The same title again changes nothing.
  choices.texts[Property::Title] = QStringLiteral("Quarterly sales");
  EXPECT_EQ(ReadAll(SnapshotOf(choices, true))[0].status, Status::NoChange);
  // Keywords show as the run stores them: split at commas, blanks and empty
  // ones gone, so typing the current ones loosely changes nothing either.
  choices.changeTo = {Property::Keywords};
  choices.texts[Property::Keywords] = QStringLiteral(" x ,, y\u00a0");
  EXPECT_EQ(ReadAll(SnapshotOf(choices, true))[0].next.keywords, QStringLiteral("x, y"));
  const QString current = ReadAll(SnapshotOf(choices, true))[0].current.keywords;
  choices.texts[Property::Keywords] = QStringLiteral(" ") + QString(current).replace(", ", " ,");
  EXPECT_EQ(ReadAll(SnapshotOf(choices, true))[0].status, Status::NoChange) << current.toStdString();
  EXPECT_EQ(OutputFolder(), QStringList{"kept.ods"});
}

TEST_F(PreviewTest, NoOutputFolderRefusesEveryFile) {
  choices.folder = dir.filePath("missing") + QDir::separator();
  for (const Row& row : ReadAll(SnapshotOf(choices, true))) EXPECT_EQ(row.status, Status::Refused);
}

TEST_F(PreviewTest, WindowLoadsInTheBackgroundFiltersCopiesAndStartsWhatItShows) {
  choices.texts[Property::Title] = QStringLiteral("New title");
  std::vector<Choices> started;
  PreviewWindow window(nullptr, [&](const Choices& shown) { started.push_back(shown); });
  const Choices snapshot = SnapshotOf(choices, true);
  window.Show(files, snapshot,
              [] { return engines::builtin::MakeBuiltinEngine(); });
  ASSERT_TRUE(
      test::PollUntil([&] { return window.model().ReadCount() == files.paths.size(); }, 10s));
  PreviewModel& model = window.model();
  EXPECT_EQ(model.rowCount(), files.paths.size());
  // Marked: the title to be saved where it differs; plain: kept values.
  EXPECT_TRUE(model.index(0, PreviewModel::kTitleNew).data(PreviewModel::kChangedRole).toBool());
  EXPECT_FALSE(model.index(0, PreviewModel::kSubjectNew).data(PreviewModel::kChangedRole).toBool());
  EXPECT_FALSE(model.index(0, PreviewModel::kTitleNow).data(PreviewModel::kChangedRole).toBool());
  EXPECT_EQ(model.index(0, PreviewModel::kTitleNew).data().toString(), QStringLiteral("New title"));
  EXPECT_FALSE(window.table()->accessibleName().isEmpty());
  // What becomes of a file reads right beside it, and the window stays on
  // the screen.
  EXPECT_EQ(window.table()->horizontalHeader()->visualIndex(PreviewModel::kStatus), 1);
  EXPECT_EQ(window.table()->horizontalHeader()->visualIndex(PreviewModel::kOutput), 2);
  EXPECT_TRUE(window.screen()->availableGeometry().contains(window.geometry()));
  // Every header reads whole.
  const QHeaderView* header = window.table()->horizontalHeader();
  for (int column = 0; column < PreviewModel::kColumns; ++column) {
    const QString words = model.headerData(column, Qt::Horizontal).toString();
    EXPECT_GE(header->sectionSize(column), header->fontMetrics().horizontalAdvance(words))
        << words.toStdString();
  }

  window.onFilterChosen(3);  // Will be refused
  EXPECT_EQ(window.shown()->rowCount(), 2);
  window.onCopyClicked();
  const QStringList lines = QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 3);  // the header and the two refused files
  EXPECT_EQ(lines[0].count('\t'), PreviewModel::kColumns - 1);
  EXPECT_TRUE(lines[1].startsWith(dir.filePath("in/cut.ods") + '\t'));
  window.onFilterChosen(0);
  EXPECT_EQ(window.shown()->rowCount(), files.paths.size());

  window.onStartClicked();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_TRUE(started.front() == snapshot);
  EXPECT_EQ(OutputFolder(), QStringList{"kept.ods"});  // previewing wrote nothing
}

// By keyboard and screen reader: the arrows move within the table and Tab
// leaves it for the buttons; Escape closes the window; a changed value is
// told in words, not by colour and bold alone.
TEST_F(PreviewTest, KeyboardLeavesTheTableByTabEscapeClosesAndChangesAreToldInWords) {
  choices.texts[Property::Title] = QStringLiteral("New title");
  PreviewWindow window(nullptr, [](const Choices&) {});
  window.Show(files, SnapshotOf(choices, true),
              [] { return engines::builtin::MakeBuiltinEngine(); });
  ASSERT_TRUE(
      test::PollUntil([&] { return window.model().ReadCount() == files.paths.size(); }, 10s));
  const PreviewModel& model = window.model();
  EXPECT_EQ(model.index(0, PreviewModel::kTitleNew).data(Qt::AccessibleDescriptionRole).toString(),
            QStringLiteral("changed by the run"));
  EXPECT_TRUE(
      model.index(0, PreviewModel::kSubjectNew).data(Qt::AccessibleDescriptionRole).isNull());

  QApplication::setActiveWindow(&window);
  QTableView* table = window.table();
  table->setFocus();
  table->setCurrentIndex(table->model()->index(0, 0));
  QTest::keyClick(table, Qt::Key_Right);
  EXPECT_EQ(table->horizontalHeader()->visualIndex(table->currentIndex().column()), 1);
  EXPECT_EQ(QApplication::focusWidget(), table);
  QTest::keyClick(table, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), window.findChild<QPushButton*>("PreviewCopy"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  EXPECT_FALSE(window.isVisible());
}

}  // namespace
}  // namespace vm::preview
