// The windows reach every property the command line does: a mixed folder of
// documents, the author, keywords added and removed, a text made from each
// file, a custom property, and a title typed for two files in the preview;
// Start writes what the preview shows and Undo Last Run takes it back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QSortFilterProxyModel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include "app/FileList.h"
#include "engines/EngineChoice.h"
#include "files/OfficeConversion.h"
#include "files/TestFiles.h"
#include "shell/Settings.h"
#include "shell/SettingsKeys.h"
#include "support/EngineScope.h"
#include "support/Poll.h"
#include "support/ScriptedUi.h"
#include "table/ImportTable.h"
#include "table/OdsTable.h"
#include "update/MorePropertiesWindow.h"
#include "update/PreviewModel.h"
#include "update/PreviewWindow.h"
#include "update/PropertyWindow.h"
#include "update/UndoLastRun.h"

namespace vm {
namespace {

// Finds a child widget by object name. When none exists, it records a non-fatal failure naming the
// widget and returns null, which the caller then dereferences.
template <typename T>
T* Named(QWidget& window, const char* name) {
  T* widget = window.findChild<T*>(QLatin1String(name));
  EXPECT_NE(widget, nullptr) << name;
  return widget;
}

// What a saved file holds, read back independently of the windows so it can be compared with what
// the preview promised.
struct Written {
  engine::Properties properties;
  QString author;
  QStringList keywords;
  std::optional<engine::CustomValue> project;
};

// Opens the file with the built-in engine for every kind, reads the standard properties, the
// author from its history, the keywords and the custom property named Project, then closes the
// document before returning the copies.
Written ReadBack(const QString& path) {
  const auto engine = engines::MakeEngine(engine::EngineKind::Builtin, engine::KindSet::All);
  const auto document = engine->Open(path);
  Written written{document->Read(), document->ReadHistory().author, document->ReadKeywords(),
                  engine::FindCustom(document->ReadCustom(), QStringLiteral("Project"))};
  document->Close();
  return written;
}

class MorePropertiesTest : public ::testing::Test {
 protected:
  // Copies four sample documents, two spreadsheets and two texts in different formats, into
  // reports/ and lists them in that order, then makes an empty out/ folder for the results.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    QFile::remove(SettingsFilePath());  // each test starts with no choices made
    // Written after the settings file is removed, so it is the only stored choice when each test
    // starts.
    WriteSetting(SettingsKey::kKinds, QStringLiteral("all"));
    for (const char* name : {"sales.ods", "notes.odt", "notes.docx", "sales.xlsx"}) {
      const QString copy = dir.filePath(QStringLiteral("reports/") + QLatin1String(name));
      test::WriteFile(copy, test::ReadFile(QStringLiteral(VELLUMARK_SOURCE_DIR
                                                          "/tests/data/builtin/") +
                                           QLatin1String(name)));
      files.AppendFile(copy);
    }
    // Out() names the paths inside this folder where the run is expected to save.
    QDir().mkpath(dir.filePath("out"));
  }
  // What the test chose stays out of later tests in this program.
  void TearDown() override { QFile::remove(SettingsFilePath()); }
  // A source named X is expected at out/X, keeping its name and extension.
  QString Out(const char* name) const { return dir.filePath(QStringLiteral("out/") + QLatin1String(name)); }

  test::ScriptedUiScope ui;
  QTemporaryDir dir;
  // The windows' engine, made from the choices now that "Kinds" says all.
  test::EngineScope engine{nullptr};
  FileList files;
  // Parent for the property window; it is never shown.
  QWidget mainWindow;
};

TEST_F(MorePropertiesTest, EveryPropertyAndTwoOwnTitlesGoThroughThePreviewAndUndoTakesThemBack) {
  PropertyWindow propertyWindow(files, &mainWindow);
  propertyWindow.load();
  // The title pattern: for reports/notes.odt it gives "reports: notes", as the expected titles
  // below require.
  QTest::keyClicks(Named<QLineEdit>(propertyWindow, "Text1"), QStringLiteral("{folder}: {stem}"));
  // The output folder field, given a trailing separator.
  Named<QLineEdit>(propertyWindow, "Text13")->setText(dir.filePath("out") + QDir::separator());

  propertyWindow.onMorePropertiesClicked();
  MorePropertiesWindow& more = *propertyWindow.morePropertiesWindow();
  EXPECT_TRUE(more.isVisible());
  QTest::keyClicks(Named<QLineEdit>(more, "AuthorText"), QStringLiteral("Ann Example"));
  EXPECT_TRUE(Named<QRadioButton>(more, "AuthorChangeTo")->isChecked());
  QTest::keyClicks(Named<QLineEdit>(more, "AddKeywords"), QStringLiteral("q4"));
  QTest::keyClicks(Named<QLineEdit>(more, "RemoveKeywords"), QStringLiteral("sales"));
  Named<QCheckBox>(more, "TextsFromFile")->setChecked(true);
  // Adds one row to the custom table. The name goes in column 0 and the value in column 2, while
  // the type in column 1 is left as it starts, which the remembered cell below records as text.
  QTest::mouseClick(Named<QPushButton>(more, "AddProperty"), Qt::LeftButton);
  QTableWidget* custom = more.customTable();
  EXPECT_EQ(custom->accessibleName(), QStringLiteral("Custom properties"));
  custom->item(0, 0)->setText(QStringLiteral("Project"));
  custom->item(0, 2)->setText(QStringLiteral("Apollo"));

  // Two files get a title of their own in the preview.
  propertyWindow.onPreviewClicked();
  preview::PreviewWindow& preview = *propertyWindow.previewWindow();
  // The preview reads the files in the background, so the test waits up to a minute for all four
  // to be read.
  ASSERT_TRUE(test::PollUntil([&] { return preview.model().ReadCount() == 4; }, std::chrono::seconds(60)));
  // Rows are addressed through the proxy, whose order need not match the list, so each row is
  // recognised by its File column.
  QSortFilterProxyModel* shown = preview.shown();
  // The status says what has no column of its own.
  for (int row = 0; row < shown->rowCount(); ++row)
    EXPECT_TRUE(shown->index(row, preview::PreviewModel::kStatus)
                    .data()
                    .toString()
                    .startsWith(QStringLiteral("Will change: author “Ann Example”; Project “Apollo”")))
        << shown->index(row, preview::PreviewModel::kStatus).data().toString().toStdString();
  for (int row = 0; row < shown->rowCount(); ++row) {
    const QString file = shown->index(row, preview::PreviewModel::kFile).data().toString();
    const QModelIndex title = shown->index(row, preview::PreviewModel::kTitleNew);
    if (file.endsWith(QLatin1String("notes.docx")) || file.endsWith(QLatin1String("sales.ods"))) {
      ASSERT_TRUE(shown->flags(title) & Qt::ItemIsEditable);
      // Typing a title into the proxy makes that cell the file's own; the other two files keep the
      // title from the pattern.
      ASSERT_TRUE(shown->setData(title, QStringLiteral("Own ") + QFileInfo(file).fileName()));
      EXPECT_TRUE(title.data(preview::PreviewModel::kOwnRole).toBool());
      EXPECT_EQ(title.data(Qt::AccessibleDescriptionRole).toString(),
                QStringLiteral("changed by the run, typed for this file"));
    }
  }
  // What each row says the run writes.
  std::map<QString, QString> shownTitles;
  // EditRole gives the title text itself, keyed by the row's output path, to compare with the
  // files actually written.
  for (int row = 0; row < shown->rowCount(); ++row)
    shownTitles[shown->index(row, preview::PreviewModel::kOutput).data().toString()] =
        shown->index(row, preview::PreviewModel::kTitleNew).data(Qt::EditRole).toString();

  preview.onStartClicked();
  ASSERT_FALSE(ui->messages.empty());
  // On failure, the first message is printed as the likely cause.
  EXPECT_EQ(ui->messages.back().text, QStringLiteral("Done.")) << ui->messages.front().text.toStdString();

  // Own titles for the two edited files, and pattern titles for the other two.
  const std::map<QString, QString> titles = {{Out("sales.ods"), "Own sales.ods"},
                                             {Out("notes.odt"), "reports: notes"},
                                             {Out("notes.docx"), "Own notes.docx"},
                                             {Out("sales.xlsx"), "reports: sales"}};
  EXPECT_EQ(shownTitles, titles);
  for (const auto& [output, title] : titles) {
    SCOPED_TRACE(output.toStdString());
    const Written written = ReadBack(output);
    EXPECT_EQ(written.properties.title, title);
    EXPECT_EQ(written.author, QStringLiteral("Ann Example"));
    // The typed keyword is added to every file and "sales" is removed from every file, including
    // files that never had it.
    EXPECT_TRUE(written.keywords.contains(QStringLiteral("q4")));
    EXPECT_FALSE(written.keywords.contains(QStringLiteral("sales")));
    EXPECT_EQ(written.project, (engine::CustomValue{engine::CustomType::Text, "Apollo"}));
  }

  // LibreOffice reads the same: each result converted to its flat form.
  if (const QString office = test::OfficeProgram(); !office.isEmpty()) {
    // Spreadsheets become flat spreadsheets and text documents become flat text documents,
    // whatever their source format.
    const std::pair<const char*, const char*> flat[] = {{"fods", "sales.ods"},
                                                        {"fodt", "notes.odt"},
                                                        {"fodt", "notes.docx"},
                                                        {"fods", "sales.xlsx"}};
    for (const auto& [format, name] : flat) {
      SCOPED_TRACE(name);
      const QString read = dir.filePath(QStringLiteral("read/") + QLatin1String(name));
      // The office runs with a profile inside the temporary folder.
      const test::Conversion conversion = test::ConvertWithOffice(
          office, QLatin1String(format), {Out(name)}, read, dir.filePath("profile"));
      ASSERT_TRUE(conversion.finished) << conversion.log.toStdString();
      const QString xml = QString::fromUtf8(
          test::ReadFile(test::ConvertedPath(read, Out(name), QLatin1String(format))));
      ASSERT_FALSE(xml.isEmpty()) << conversion.log.toStdString();
      EXPECT_TRUE(xml.contains(QStringLiteral(">") + titles.at(Out(name)) + QStringLiteral("</dc:title>")));
      EXPECT_TRUE(xml.contains(QStringLiteral(">Ann Example</meta:initial-creator>")));
      EXPECT_TRUE(xml.contains(QStringLiteral("<meta:keyword>q4</meta:keyword>")));
      EXPECT_TRUE(xml.contains(QStringLiteral("meta:name=\"Project\"")));
      EXPECT_TRUE(xml.contains(QStringLiteral(">Apollo</meta:user-defined>")));
    }
  }

  // The choices are remembered: a new window shows them again.
  MorePropertiesWindow again(nullptr);
  EXPECT_EQ(Named<QLineEdit>(again, "AuthorText")->text(), QStringLiteral("Ann Example"));
  EXPECT_TRUE(Named<QCheckBox>(again, "TextsFromFile")->isChecked());
  ASSERT_EQ(again.customTable()->rowCount(), 1);
  // A custom cell is remembered as its name mapped to "value:type".
  EXPECT_EQ(again.Edits().customCells, (std::map<QString, QString>{{"Project", "Apollo:text"}}));

  ui->messages.clear();
  // Queued so that a question asked during undo is answered Yes.
  ui->answers.push_back(Answer::Yes);
  UndoLastRun(&propertyWindow);
  // Each output is gone, since out/ was empty before the run.
  for (const auto& [output, title] : titles) EXPECT_FALSE(QFileInfo::exists(output)) << output.toStdString();
}

// A custom property is added by keyboard alone: the button, its name, Tab to
// the type's list, Tab to its value, Enter.
TEST_F(MorePropertiesTest, ACustomPropertyIsAddedByKeyboardAlone) {
  // Shown and activated because keystrokes go to the focused widget, and only an active window has
  // one.
  MorePropertiesWindow more(nullptr);
  more.show();
  more.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&more));
  QPushButton* add = Named<QPushButton>(more, "AddProperty");
  add->setFocus();
  // Space presses the focused button; from here on, the test relies on focus moving into the new
  // row's name cell.
  QTest::keyClick(add, Qt::Key_Space);
  // Types into whichever widget has focus at that moment, following the focus as the keys move it.
  const auto typeInto = [](const QString& text) {
    QTest::keyClicks(QApplication::focusWidget(), text);
  };
  typeInto(QStringLiteral("Pages"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);  // text -> number
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  typeInto(QStringLiteral("12"));
  // Enter commits the value being edited.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QCoreApplication::processEvents();  // the table takes an edit once Enter is handled
  EXPECT_EQ(more.Edits().customCells, (std::map<QString, QString>{{"Pages", "12:number"}}));
  // Escape closes the window.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  EXPECT_FALSE(more.isVisible());
}

// The preview's table goes out as a spreadsheet with the command line's
// columns, comes back edited, shows the edits as the files' own, and Start
// writes them.
TEST_F(MorePropertiesTest, AnExportedTableEditedAndImportedIsPreviewedThenWritten) {
  PropertyWindow propertyWindow(files, &mainWindow);
  propertyWindow.load();
  Named<QLineEdit>(propertyWindow, "Text13")->setText(dir.filePath("out") + QDir::separator());
  propertyWindow.onPreviewClicked();
  preview::PreviewWindow& preview = *propertyWindow.previewWindow();
  ASSERT_TRUE(test::PollUntil([&] { return preview.model().ReadCount() == 4; },
                              std::chrono::seconds(60)));

  const QString exported = dir.filePath("table");  // the extension comes with the export
  // Queued as the answer to the export's save dialog.
  ui->savePaths.push_back(exported);
  preview.onExportClicked();
  // The export appended .ods to the chosen name.
  std::vector<table::CsvRow> rows =
      table::ReadOdsTable(test::ReadFile(exported + QStringLiteral(".ods")));
  // A header row and one row per listed file.
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0], table::ExportHeader());
  // A person edits one title and adds a custom column, then imports it.
  const QString odt = dir.filePath("reports/notes.odt");
  // A "custom:" column header names a custom property, here Stage.
  rows[0] << QStringLiteral("custom:Stage");
  for (std::size_t r = 1; r < rows.size(); ++r) {
    // Every row gets the new cell so the table stays rectangular; only notes.odt gets a value,
    // matched by its full source path in column 0.
    rows[r] << (rows[r][0] == odt ? QStringLiteral("review") : QString());
    // Column 1 holds the title.
    if (rows[r][0] == odt) rows[r][1] = QStringLiteral("Edited in a spreadsheet");
  }
  // A sixth row, for a file absent from the list.
  rows.push_back({dir.filePath("elsewhere.ods"), "", "", "", "", ""});  // not in the list
  test::WriteFile(dir.filePath("edited.ods"), table::WriteOdsTable(rows));
  ui->fileSelections.push_back({dir.filePath("edited.ods")});
  preview.onImportClicked();
  // The import reports exactly once; on failure, the last message is printed.
  ASSERT_EQ(ui->messages.size(), 1u) << ui->messages.back().text.toStdString();
  EXPECT_TRUE(ui->messages[0].text.startsWith(QStringLiteral("1 row(s)")));
  // Importing makes the preview read the files again, so the test waits for all four once more.
  ASSERT_TRUE(test::PollUntil([&] { return preview.model().ReadCount() == 4; },
                              std::chrono::seconds(60)));
  // The model's own rows are read here rather than the proxy's.
  for (int row = 0; row < 4; ++row) {
    const preview::Row& shown = preview.model().RowAt(row);
    if (shown.source != odt) continue;
    EXPECT_EQ(shown.next.title, QStringLiteral("Edited in a spreadsheet"));
    // The Stage column gives notes.odt exactly one custom change.
    ASSERT_EQ(shown.customChanges.size(), 1u);
    EXPECT_EQ(shown.customChanges[0].name, QStringLiteral("Stage"));
  }

  preview.onStartClicked();
  EXPECT_EQ(ui->messages.back().text, QStringLiteral("Done."));
  const Written written = ReadBack(Out("notes.odt"));
  EXPECT_EQ(written.properties.title, QStringLiteral("Edited in a spreadsheet"));
  // No title pattern was typed in this test, so sales.ods keeps the title the sample file already
  // has.
  EXPECT_EQ(ReadBack(Out("sales.ods")).properties.title, QStringLiteral("Quarterly sales"));
}

}  // namespace
}  // namespace vm
