/*
 * Tests the engine that MakeAutoEngine builds from the built-in engine and a factory for the
 * office engine. Packages the built-in engine reads are handled there. Files it can name as
 * something else (encrypted, damaged, empty, compound, blank, another document kind) are refused
 * there, and `officesMade` stays 0. Other files, such as flat XML and CSV, go to one office engine
 * made on first need; here that is a RecordingOffice that notes each file name and throws. The
 * second fixture checks how the setting and VELLUMARK_ENGINE pick the engine kind, and that
 * EngineScope restores the engine it replaced.
 */
#include "engines/AutoEngine.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "engines/EngineChoice.h"
#include "engines/builtin/BuiltinEngine.h"
#include "engines/builtin/Packages.h"
#include "shell/Settings.h"
#include "support/EngineScope.h"
#include "support/Scopes.h"
#include "support/TestEnvironment.h"

namespace vm::engines {
namespace {

using test::FailureOf;

// Stands for the office: records what it was asked to open.
class RecordingOffice final : public engine::Engine {
 public:
  explicit RecordingOffice(QStringList& opened) : opened_(opened) {}
  // Records only the file name, then always throws, so a test sees which files reached the office,
  // and in what order, from `opened_` and the failure text.
  std::unique_ptr<engine::Document> Open(const QString& path) override {
    opened_ << QFileInfo(path).fileName();
    throw Failure(QStringLiteral("office stand-in"));
  }

 private:
  QStringList& opened_;
};

class AutoEngineTest : public ::testing::Test {
 protected:
  // The factory counts each call in `officesMade` before it throws OfficeMissing or returns a
  // RecordingOffice, so the count shows whether, and how often, an office was made.
  std::unique_ptr<engine::Engine> Auto(
      bool officeFound = true,
      engine::KindSet kinds = engine::KindSet::Spreadsheets) {
    return MakeAutoEngine(vm::engines::builtin::MakeBuiltinEngine(kinds),
                          [this, officeFound]() -> std::unique_ptr<engine::Engine> {
                            ++officesMade;
                            if (!officeFound)
                              throw engine::OfficeMissing(QStringLiteral("no office here"));
                            return std::make_unique<RecordingOffice>(officeOpened);
                          });
  }
  // Writes the bytes under `name` in the temporary folder and returns the full path; the name is
  // read as Latin-1.
  QString Write(const char* name, const QByteArray& bytes) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    test::WriteFile(path, bytes);
    return path;
  }
  QTemporaryDir dir;
  QStringList officeOpened;
  int officesMade = 0;
};

TEST_F(AutoEngineTest, SpreadsheetPackagesNeverStartTheOffice) {
  std::unique_ptr<engine::Engine> engine = Auto();
  EXPECT_NO_THROW(engine->Start());
  EXPECT_EQ(engine->Open(test::FixturePath("sales.ods"))->Read().title, "Quarterly sales");
  EXPECT_TRUE(engine->Open(test::FixturePath("sales.ots"))->IsTemplate());
  // Judged by content: a package with another name is one all the same.
  EXPECT_NO_THROW(
      engine->Open(Write("renamed.fods", test::ReadAll(test::FixturePath("sales.ods")))));
  // Zero shows that every file above was served by the built-in engine.
  EXPECT_EQ(officesMade, 0);
}

TEST_F(AutoEngineTest, DamagedAndEncryptedPackagesKeepTheBuiltinRefusal) {
  // The manifest marks meta.xml with encryption data, which the built-in engine reports as "is
  // encrypted".
  const QByteArray encryptedManifest =
      "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
      "<manifest:file-entry manifest:full-path=\"/\" "
      "manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/>"
      "<manifest:file-entry manifest:full-path=\"meta.xml\" manifest:media-type=\"text/xml\">"
      "<manifest:encryption-data/></manifest:file-entry></manifest:manifest>";
  // The fixture cut to half its size, e.g. 10000 bytes to 5000, gives the damaged package.
  const QByteArray sales = test::ReadAll(test::FixturePath("sales.ods"));
  const struct {
    const char* name;
    QByteArray bytes;
    const char* says;
  } cases[] = {
      {"encrypted.ods",
       test::MakeZip({{"mimetype", test::kOds, true},
                      {"META-INF/manifest.xml", encryptedManifest},
                      {"meta.xml", "x"}}),
       "is encrypted"},
      {"cut.ods", sales.left(sales.size() / 2), "is a damaged package"},
      {"empty.ods", QByteArray(), "is empty"},
  };
  std::unique_ptr<engine::Engine> engine = Auto();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // FailureOf runs the call and yields the failure's text, which must hold the expected phrase.
    const QString failure = FailureOf([&] { engine->Open(Write(c.name, c.bytes)); });
    EXPECT_TRUE(failure.contains(QLatin1String(c.says))) << failure.toStdString();
  }
  EXPECT_EQ(officesMade, 0);
}

// The start of a compound file whose directory names stream (its name in
// UTF-16, as the directory holds it).
QByteArray Compound(const char* stream) {
  // Eight leading bytes, then 504 zero bytes, so the name starts at byte 512; for "Other" the file
  // is 8+504+10+64 = 586 bytes.
  QByteArray bytes("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  bytes += QByteArray(504, '\0');
  // A zero byte after each character makes an ASCII name UTF-16, as the directory holds it.
  for (const char* c = stream; *c; ++c) bytes.append(*c).append('\0');
  return bytes + QByteArray(64, '\0');
}

// Files that are no document an office could make a spreadsheet of are
// judged by their content and refused in the built-in engine's words,
// naming what they are; the office never starts. For the windows'
// spreadsheets and the command line's every kind alike.
TEST_F(AutoEngineTest, CompoundEmptyAndBlankFilesGetTheBuiltinWords) {
  struct Case {
    QString name;
    QByteArray bytes;
    const char* says;
  };
  // The names' extensions disagree with the content (legacy.ods holds a Workbook stream), so the
  // words must come from the content.
  std::vector<Case> cases = {
      {"protected.xlsx", Compound("EncryptedPackage"),
       "is a password-protected Office Open XML document"},
      {"legacy.docm", Compound("WordDocument"), "is an older binary Word document (.doc)"},
      {"legacy.ods", Compound("Workbook"), "is an older binary Excel workbook (.xls)"},
      {"unknown.pptx", Compound("Other"), "is a compound file, not a ZIP package"},
      {"empty.docx", QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'),
       "is an empty ZIP package: it holds no entries"},
      {"one-byte.ods", "\n", "is not a ZIP package: it holds nothing but 1 blank byte(s)"},
  };
  // The same kinds as other producers made them, where the corpus is at hand.
  const std::pair<const char*, const char*> corpus[] = {
      {"other/xlsx-encrypted-2010.xlsx", "is a password-protected Office Open XML document"},
      {"other/xls-biff8-date.xls", "is an older binary Excel workbook (.xls)"},
      {"hostile/xls-named-ods.ods", "is an older binary Excel workbook (.xls)"},
      {"hostile/one-byte.ods", "holds nothing but 1 blank byte(s)"}};
  // A corpus path is used only when it ends with the entry's whole relative name, so other files
  // in the same folder are not picked up.
  for (const auto& [file, says] : corpus)
    for (const QString& path : test::CorpusFiles(QFileInfo(file).path()))
      if (path.endsWith(QLatin1String(file)))
        cases.push_back({QFileInfo(path).fileName(), test::ReadAll(path), says});
  // Every case runs under both kind sets, each with a fresh engine from Auto.
  for (const engine::KindSet kinds :
       {engine::KindSet::Spreadsheets, engine::KindSet::All}) {
    std::unique_ptr<engine::Engine> engine = Auto(true, kinds);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name.toStdString());
      const QString path = dir.filePath(c.name);
      test::WriteFile(path, c.bytes);
      const QString failure = FailureOf([&] { engine->Open(path); });
      // The refusal must begin with the file's quoted name and hold the expected words.
      EXPECT_TRUE(failure.startsWith("The file \"" + c.name + "\" ") &&
                  failure.contains(QLatin1String(c.says)))
          << failure.toStdString();
      // No case may be called an OpenDocument spreadsheet, whatever its extension says.
      EXPECT_FALSE(failure.contains("OpenDocument spreadsheet")) << failure.toStdString();
    }
  }
  EXPECT_EQ(officesMade, 0);
}

TEST_F(AutoEngineTest, OtherFilesGoToTheOfficeMadeOnceOnFirstNeed) {
  std::unique_ptr<engine::Engine> engine = Auto();
  // Neither file is a package the built-in engine reads, so both reach the office.
  for (const QString& path : {test::FixturePath("sales.fods"), Write("list.csv", "a,b\n1,2\n")})
    EXPECT_EQ(FailureOf([&] { engine->Open(path); }), "office stand-in");
  EXPECT_EQ(officeOpened, (QStringList{"sales.fods", "list.csv"}));
  // One office made for two files: the factory runs on first need and its engine is reused.
  EXPECT_EQ(officesMade, 1);
}

// What declares itself a text or a drawing would come back from the office as
// a spreadsheet of that name: it is refused for what it is, and the office
// never sees it.
TEST_F(AutoEngineTest, AnotherKindOfDocumentIsRefusedBeforeTheOffice) {
  std::unique_ptr<engine::Engine> engine = Auto();
  const struct {
    const char* name;
    QByteArray bytes;
    const char* says;
  } cases[] = {
      {"text.odt",
       test::MakeZip({{"mimetype", "application/vnd.oasis.opendocument.text", true},
                      {"content.xml", "<x/>"}}),
       "is another kind of document: an OpenDocument text document"},
      {"text renamed.ods",
       test::MakeZip({{"mimetype", "application/vnd.oasis.opendocument.text", true},
                      {"content.xml", "<x/>"}}),
       "is another kind of document: an OpenDocument text document"},
      {"drawing.ods",
       test::MakeZip({{"mimetype", "application/vnd.oasis.opendocument.graphics", true},
                      {"content.xml", "<x/>"}}),
       "an OpenDocument drawing"},
      {"flat text.ods",
       R"(<?xml version="1.0"?><office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" office:mimetype="application/vnd.oasis.opendocument.text"/>)",
       "is a flat XML file of another kind of document: an OpenDocument text document"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString failure = FailureOf([&] { engine->Open(Write(c.name, c.bytes)); });
    EXPECT_TRUE(failure.contains(QLatin1String(c.says))) << failure.toStdString();
  }
  EXPECT_EQ(officesMade, 0);
  EXPECT_TRUE(officeOpened.isEmpty());
}

TEST_F(AutoEngineTest, WithoutAnOfficeSaysWhatTheFileIsAndWhatItNeeds) {
  // The factory throws OfficeMissing, so a file that needs the office gets a message naming its
  // kind instead.
  std::unique_ptr<engine::Engine> engine = Auto(false);
  const QString failure = FailureOf([&] { engine->Open(test::FixturePath("sales.fods")); });
  EXPECT_EQ(failure,
            "The file \"sales.fods\" is a flat XML spreadsheet (.fods), which the built-in engine "
            "does not support. Converting it needs LibreOffice, which cannot be found on this "
            "computer.");
  // The packages of the same batch still go through.
  EXPECT_EQ(engine->Open(test::FixturePath("sales.ods"))->Read().subject, "Sales by region");
}

class EngineChoiceTest : public ::testing::Test {
 protected:
  // Settings are cleared before and after each test so no saved Engine value leaks between tests.
  void SetUp() override { test::ClearSettings(); }
  void TearDown() override { test::ClearSettings(); }

  // Unsets the variable for the whole test, so the machine's environment cannot steer the choice.
  test::EnvironmentVariableScope noEngineChoice{"VELLUMARK_ENGINE", std::nullopt};
};

TEST_F(EngineChoiceTest, TheSettingChoosesAndTheEnvironmentOverridesIt) {
  const struct {
    const char* setting;
    const char* environment;
    EngineKind expected;
  } cases[] = {
      {nullptr, nullptr, EngineKind::Auto},      {"auto", nullptr, EngineKind::Auto},
      {"office", nullptr, EngineKind::Office},   {" Builtin ", nullptr, EngineKind::Builtin},
      {"builtin", "office", EngineKind::Office}, {nullptr, "builtin", EngineKind::Builtin},
      {"office", "auto", EngineKind::Auto},      {"something", nullptr, EngineKind::Auto},
  };
  // Cases: nothing set or an unknown word gives Auto; " Builtin " gives Builtin, so the setting is
  // trimmed and compared without case; a set variable wins over the setting.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.setting ? c.setting : "-") + " / " +
                 (c.environment ? c.environment : "-"));
    // Cleared again, because the previous case may have written Engine.
    test::ClearSettings();
    if (c.setting) WriteSetting(QStringLiteral("Engine"), QString::fromLatin1(c.setting));
    // The variable's scope ends with each pass, so one case's value never reaches the next.
    test::EnvironmentVariableScope environment(
        "VELLUMARK_ENGINE",
        c.environment ? std::optional<QByteArray>(c.environment) : std::nullopt);
    EXPECT_EQ(ChosenEngineKind(), c.expected);
  }
}

TEST_F(EngineChoiceTest, TheCurrentEngineComesFromTheChoiceAndAScopeRestoresIt) {
  test::EnvironmentVariableScope engineChoice("VELLUMARK_ENGINE", "builtin");
  test::EngineScope fresh(nullptr);
  EXPECT_TRUE(CurrentEngine().ThreadSafe());
  // The address is kept to show that the engine restored after the inner scope is the very same
  // object.
  engine::Engine* made = &CurrentEngine();
  {
    test::EngineScope inner(vm::engines::builtin::MakeBuiltinEngine());
    EXPECT_NE(&CurrentEngine(), made);
  }
  EXPECT_EQ(&CurrentEngine(), made);
}

}  // namespace
}  // namespace vm::engines
