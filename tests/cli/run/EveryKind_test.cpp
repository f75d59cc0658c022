// The command line on documents of every kind, as a script writer uses it:
// custom properties set and removed with their types, JSON that gives them
// back typed, keywords as a list, and other kinds kept as they are.
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QTemporaryDir>

#include "CliProcess.h"
#include "CliTestFiles.h"

namespace vm::cli::test {
namespace {

// Each path is made from the fixture its own file name names, so every kind starts with that
// fixture's properties, including the author the records below expect as the old value.
TEST(CliEveryKind, SetsAndShowsCustomPropertiesOfEachKind) {
  QTemporaryDir dir;
  QStringList files;
  for (const char* fixture :
       {"notes.odt", "deck.fodp", "sketch.otg", "notes.docx", "sales.xlsm", "sales.ods"}) {
    files << dir.filePath(fixture);
    MakeSpreadsheet(files.back(), fixture);
  }
  // One run sets two built-in properties, adds two typed custom properties and removes Department
  // on all six files at once; --json gives one record per file.
  const CliResult set =
      RunCli(QStringList{"set", "--engine", "builtin", "--in-place", "--json", "--title", "T",
                         "--author", "Bea", "--set", "Count=3:number", "--set", "Done=yes:boolean",
                         "--unset", "Department"} +
             files);
  ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
  for (const QJsonObject& record : set.Records()) {
    SCOPED_TRACE(record["path"].toString().toStdString());
    // Every file must count as changed, since the author differs from each fixture's value.
    EXPECT_EQ(record["status"], "changed");
    EXPECT_EQ(record["changes"].toObject()["author"],
              (QJsonObject{{"old", "Vellumark tests"}, {"new", "Bea"}}));
    const QJsonObject custom = record["changes"].toObject()["custom"].toObject();
    // Count is new to every file, so its old value is null; for the removed Department it is the
    // new value that is null.
    EXPECT_EQ(custom["Count"].toObject()["old"], QJsonValue::Null);
    // The value comes back typed: the number 3 with its type, not the text "3".
    EXPECT_EQ(custom["Count"].toObject()["new"], (QJsonObject{{"type", "number"}, {"value", 3}}));
    EXPECT_EQ(custom["Department"].toObject()["new"], QJsonValue::Null);
  }
  for (const QString& file : files) {
    SCOPED_TRACE(file.toStdString());
    const QJsonObject shown = ShowOne(file);
    EXPECT_EQ(shown["title"], "T");
    // Comparing the whole custom object proves Department is gone and no other custom property is
    // left beside Count and Done.
    EXPECT_EQ(shown["custom"],
              (QJsonObject{{"Count", QJsonObject{{"type", "number"}, {"value", 3}}},
                           {"Done", QJsonObject{{"type", "boolean"}, {"value", true}}}}));
    EXPECT_EQ(shown["author"], "Bea");
    // Each kept its own kind and name.
    EXPECT_TRUE(QFileInfo::exists(file));
  }
  // Keywords the run did not touch come back as a list: the last file is sales.ods and the first
  // notes.odt, so each keeps its own fixture's keywords.
  EXPECT_EQ(ShowOne(files.last())["keywords"], (QJsonArray{"sales", "regions"}));
  EXPECT_EQ(ShowOne(files.first())["keywords"], (QJsonArray{"notes", "visits"}));
}

TEST(CliEveryKind, OtherKindsKeepTheirExtensionInTheOutputFolder) {
  QTemporaryDir dir;
  MakeSpreadsheet(dir.filePath("in/notes.odt"), "notes.odt");
  MakeSpreadsheet(dir.filePath("in/sales.fods"), "sales.fods");
  MakeSpreadsheet(dir.filePath("in/deck.pptx"), "deck.pptx");
  QDir().mkpath(dir.filePath("out"));
  const CliResult result = RunCli({"set", "--engine", "builtin", "--title", "T", "-o",
                                   dir.filePath("out"), dir.filePath("in/notes.odt"),
                                   dir.filePath("in/sales.fods"), dir.filePath("in/deck.pptx")});
  ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
  // The list is sorted by name and takes visible files only, so it proves each output kept its own
  // extension and no other visible file was left in the folder.
  EXPECT_EQ(QDir(dir.filePath("out")).entryList(QDir::Files, QDir::Name),
            (QStringList{"deck.pptx", "notes.odt", "sales.fods"}));
  for (const char* name : {"deck.pptx", "notes.odt", "sales.fods"})
    EXPECT_EQ(ShowOne(dir.filePath(QStringLiteral("out/") + name))["title"], "T") << name;
}

// Under auto, show and export read every kind through the built-in engine,
// as set does: no office is needed for them.
TEST(CliEveryKind, AutoReadsEveryKindWithoutTheOffice) {
  QTemporaryDir dir;
  MakeSpreadsheet(dir.filePath("deck.pptx"), "deck.pptx");
  MakeSpreadsheet(dir.filePath("notes.fodt"), "notes.fodt");
  // Both commands get the same two files, so they must agree on what each holds.
  for (const char* command : {"show", "export"}) {
    const CliResult result = RunCli({command, "--json", "--engine", "auto",
                                     dir.filePath("deck.pptx"), dir.filePath("notes.fodt")});
    ASSERT_EQ(result.exitCode, 0) << command << result.err.toStdString();
    // Records come in the order the files were given, deck first, notes second.
    ASSERT_EQ(result.Records().size(), 2u);
    EXPECT_EQ(result.Records()[0]["title"], "Quarterly review") << command;
    EXPECT_EQ(result.Records()[1]["title"], "Field notes") << command;
  }
}

TEST(CliEveryKind, ACustomValueOfTheWrongTypeIsAUsageError) {
  // No engine is named and the test never creates x.odt: exit code 2 comes from the value itself.
  const CliResult result = RunCli({"set", "--set", "Count=three:number", "--in-place", "x.odt"});
  EXPECT_EQ(result.exitCode, 2);
  // "three" cannot be read as a number, so the whole value is named in the message.
  EXPECT_TRUE(result.err.contains("\"three:number\" is no value of its type"))
      << result.err.toStdString();
}

}  // namespace
}  // namespace vm::cli::test
