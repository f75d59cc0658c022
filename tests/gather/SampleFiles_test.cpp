/*
 * Checks the scrambling of text with kSampleKey and the recording of the sample files under that
 * scramble. SaveSampleList writes the full paths of the files in the program's Samples folder,
 * joined by '|', to the "Snapshot" setting. Start-up and the load-samples button read that setting
 * back and turn it into list entries. The fixture clears settings around each test. Its scoped
 * doubles stand for the UI, the office, the random source and the program folder, so a test only
 * creates files and calls these entry points.
 */
#include "gather/SampleFiles.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include "app/MainWindow.h"
#include "gather/GatherTree.h"
#include "gather/Scramble.h"
#include "shell/AppTitle.h"
#include "shell/Clock.h"
#include "shell/ErrorBox.h"
#include "shell/ErrorTags.h"
#include "shell/Failure.h"
#include "shell/FileTests.h"
#include "shell/Settings.h"
#include "shell/Texts.h"
#include "shell/Yield.h"
#include "support/OfficeStandIn.h"
#include "support/Scopes.h"
#include "support/ScriptedUi.h"

namespace vm {
namespace {

using test::GatherTree;

// Code 0 is left out on purpose, so the result holds every character a scrambled text may contain
// (1 to 255).
QString EveryLatin1Character() {
  QString text;
  for (int code = 1; code <= 255; ++code) text.append(QChar(code));
  return text;
}

TEST(Scramble, AddsTheKeyBytesInTurnAndWrapsAbove255) {
  // 'a' 97 + 't' 116 = 213; 'b' 98 + 'i' 105 = 203.
  EXPECT_EQ(ScrambleText(QStringLiteral("ab"), kSampleKey), QString(QChar(213)) + QChar(203));
  // U+00FF is C3 BF in UTF-8: 195 + 116 - 255 = 56 ('8'), 191 + 105 - 255 = 41 (')').
  EXPECT_EQ(ScrambleText(QStringLiteral("ÿ"), kSampleKey), QStringLiteral("8)"));
  // Unscrambling takes the key bytes back off and reads the result as UTF-8, so two scrambled
  // characters give back the one character.
  EXPECT_EQ(UnscrambleText(QStringLiteral("8)"), kSampleKey), QStringLiteral("ÿ"));
  // The key starts over after its eighth letter.
  const QString nine = ScrambleText(QStringLiteral("aaaaaaaaa"), kSampleKey);
  // Positions 0 and 8 meet the same key letter and the same input 'a', so they must match.
  // Positions 1 and 0 meet different key letters.
  EXPECT_EQ(nine[8], nine[0]);
  EXPECT_NE(nine[1], nine[0]);
}

TEST(Scramble, RoundTripsAnyText) {
  const QString texts[] = {
      QString(),
      QStringLiteral("/opt/vellumark/Samples/Budget.ods"),
      QStringLiteral(
          "/opt/vellumark/Samples/Übersicht Lieferanten.ods|/opt/vellumark/Samples/b.ods"),
      QStringLiteral("日本語のファイル 😀.ods"),
      EveryLatin1Character(),
      QString(1000, QLatin1Char('~')),
  };
  for (const QString& text : texts) {
    const QString scrambled = ScrambleText(text, kSampleKey);
    // A character beyond Latin-1 takes several bytes, so the scrambled text is longer than the
    // input; the Japanese text and the emoji grow the most.
    EXPECT_EQ(scrambled.size(), text.toUtf8().size());  // one character per byte
    for (const QChar c : scrambled) {
      // The range 1 to 255 means no NUL and nothing outside Latin-1, whatever the input.
      EXPECT_GE(c.unicode(), 1);
      EXPECT_LE(c.unicode(), 255);
    }
    EXPECT_EQ(UnscrambleText(scrambled, kSampleKey), text) << qPrintable(text.left(40));
  }
}

TEST(Scramble, YieldsOncePerByte) {
  int yields = 0;
  test::YieldHookScope hook([&] { ++yields; });
  // 'Ü' takes two UTF-8 bytes, so nine characters give ten yields.
  const QString text = QStringLiteral("Übersicht");  // 10 bytes
  const QString scrambled = ScrambleText(text, kSampleKey);
  EXPECT_EQ(yields, 10);
  UnscrambleText(scrambled, kSampleKey);
  // The count keeps growing, so unscrambling yields once per scrambled character as well.
  EXPECT_EQ(yields, 20);
}

// The values cover every character a scramble can produce, a real scrambled list, and punctuation,
// quotes and a backslash that a settings file might treat specially.
TEST(Scramble, EveryScrambledCharacterSurvivesTheSettingsStore) {
  test::ClearSettings();
  const QString every = EveryLatin1Character();
  for (const QString& value : {every, ScrambleText(QStringLiteral("/a|/ü|/日本"), kSampleKey),
                               QStringLiteral("@, ;=\"\\")}) {
    WriteSetting(QStringLiteral("Snapshot"), value);
    EXPECT_EQ(ReadSetting(QStringLiteral("Snapshot"), QString()), value);
  }
  test::ClearSettings();
}

class SampleFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { test::ClearSettings(); }
  void TearDown() override { test::ClearSettings(); }
  QString Sample(const QString& name) {
    return tree.File(QStringLiteral("Program/Samples/") + name);
  }
  QString Snapshot() { return ReadSetting(QStringLiteral("Snapshot"), QStringLiteral("<none>")); }
  QString Recorded() { return UnscrambleText(Snapshot(), kSampleKey); }
  // Each call builds a new MainWindow, so it acts as a fresh program start that shares only the
  // settings.
  void Start() {
    MainWindow mainWindow;
    mainWindow.runStartUp();
  }
  QStringList Listed(MainWindow& mainWindow) { return mainWindow.files().Files(); }

  test::ScriptedUiScope ui;
  test::ReachableOfficeScope office;
  GatherTree tree;
  test::RandomScope random{[] { return 0.5; }};  // no home-page visit at start-up
  test::ProgramFolderScope programFolderScope{tree.Folder(QStringLiteral("Program"))};
};

// The hidden file and the .ots template are recorded, but the subfolder is not.
TEST_F(SampleFilesTest, RecordsTheFullPathsOfTheSampleFiles) {
  const QStringList samples = {Sample(QStringLiteral(".hidden.ods")),
                               Sample(QStringLiteral("A.ods")), Sample(QStringLiteral("b.ots")),
                               Sample(QStringLiteral("Ü.ods"))};
  tree.Folder(QStringLiteral("Program/Samples/folder"));
  SaveSampleList();
  // The expected order is the order in which the samples are created above.
  EXPECT_EQ(Recorded(), samples.join(QLatin1Char('|')));
  EXPECT_NE(Snapshot(), Recorded());  // stored scrambled
}

// A missing folder and an empty folder both write an empty value, not "no setting".
TEST_F(SampleFilesTest, AnEmptyOrMissingSampleFolderRecordsAnEmptyList) {
  SaveSampleList();
  EXPECT_EQ(Snapshot(), QString());
  tree.Folder(QStringLiteral("Program/Samples"));
  SaveSampleList();
  EXPECT_EQ(Snapshot(), QString());
}

// An empty recorded value counts as not yet recorded, so the second start writes the list. After
// that the value is kept as it is.
TEST_F(SampleFilesTest, StartUpRecordsTheListOnce) {
  Start();  // no samples yet: an empty list, tried again next time
  EXPECT_EQ(Snapshot(), QString());
  const QString first = Sample(QStringLiteral("first.ods"));
  Start();
  EXPECT_EQ(Recorded(), first);
  Sample(QStringLiteral("later.ods"));
  Start();
  EXPECT_EQ(Recorded(), first);  // not refreshed
  EXPECT_TRUE(ui->messages.empty());
}

TEST_F(SampleFilesTest, TheButtonAddsTheSamplesOnceAndAsksEveryTime) {
  const QStringList samples = {Sample(QStringLiteral("a.ods")), Sample(QStringLiteral("b.ots"))};
  SaveSampleList();
  MainWindow mainWindow;
  // Clicking twice must not add the same samples twice, but the question is asked on each click.
  mainWindow.onLoadSamplesClicked();
  mainWindow.onLoadSamplesClicked();
  EXPECT_EQ(Listed(mainWindow), samples);
  ASSERT_EQ(ui->messages.size(), 2u);
  for (const auto& message : ui->messages) {
    EXPECT_EQ(message.text, Text::kOpenSampleFolder);
    EXPECT_EQ(message.caption, AppTitle());
    EXPECT_EQ(message.buttons, Buttons::YesNo);
    EXPECT_EQ(message.icon, Icon::None);
  }
  EXPECT_TRUE(ui->opened.empty());  // answered No
}

// The file name holds a space, '#' and '%'. The URL opened is the folder's, with a trailing slash,
// built by QUrl::fromLocalFile.
TEST_F(SampleFilesTest, YesOpensTheSampleFolder) {
  Sample(QStringLiteral("a b#1%.ods"));
  SaveSampleList();
  ui->answers = {Answer::Yes};
  MainWindow mainWindow;
  mainWindow.onLoadSamplesClicked();
  ASSERT_EQ(ui->opened.size(), 1u);
  EXPECT_EQ(ui->opened[0], QUrl::fromLocalFile(ProgramFolder() + QStringLiteral("/Samples/")));
  EXPECT_TRUE(ui->opened[0].isLocalFile());
}

// The file "gone" is deleted after recording, so it is skipped. "listed" is already present and is
// not added again. The comparison is case-sensitive, so the upper-case copy of "kept" does not
// stop "kept" from being appended after the existing entries.
TEST_F(SampleFilesTest, GoneSamplesAreSkippedAndOnlyExactTextsCountAsListed) {
  const QString kept = Sample(QStringLiteral("kept.ods"));
  const QString gone = Sample(QStringLiteral("gone.ods"));
  const QString listed = Sample(QStringLiteral("listed.ods"));
  SaveSampleList();
  QFile::remove(gone);
  MainWindow mainWindow;
  mainWindow.files().AppendFile(listed);
  mainWindow.files().AppendFile(kept.toUpper());
  mainWindow.onLoadSamplesClicked();
  EXPECT_EQ(Listed(mainWindow), QStringList({listed, kept.toUpper(), kept}));
  EXPECT_EQ(ui->messages.size(), 1u);
}

// Files come only from the recorded setting, never from a scan of the folder.
TEST_F(SampleFilesTest, WithoutARecordedListNothingIsAddedAndTheQuestionIsStillAsked) {
  Sample(QStringLiteral("never recorded.ods"));
  MainWindow mainWindow;
  mainWindow.onLoadSamplesClicked();
  EXPECT_EQ(mainWindow.files().FileCount(), 0);
  ASSERT_EQ(ui->messages.size(), 1u);
  EXPECT_EQ(ui->messages[0].text, Text::kOpenSampleFolder);
}

// The recorded paths point at the old place and no longer exist, so nothing is added. The inner
// scope moves ProgramFolder() for the rest of the test, and the folder that opens follows it.
TEST_F(SampleFilesTest, AfterTheProgramMovedYesOpensTheNewPlace) {
  Sample(QStringLiteral("a.ods"));
  SaveSampleList();
  const QString moved = tree.Path(QStringLiteral("Moved"));
  ASSERT_TRUE(QDir().rename(ProgramFolder(), moved));
  test::ProgramFolderScope programFolderScope(moved);
  ui->answers = {Answer::Yes};
  MainWindow mainWindow;
  mainWindow.onLoadSamplesClicked();
  EXPECT_EQ(mainWindow.files().FileCount(), 0);
  ASSERT_EQ(ui->opened.size(), 1u);
  EXPECT_EQ(ui->opened[0], QUrl::fromLocalFile(moved + QStringLiteral("/Samples/")));
}

TEST_F(SampleFilesTest, AFailureIsReportedAndTheRestIsSkipped) {
  Sample(QStringLiteral("a.ods"));
  Sample(QStringLiteral("b.ods"));
  SaveSampleList();
  int appended = 0;
  // The predicate answers "not listed" for every path. The first append throws, so the second
  // sample is never tried and the error box replaces the question.
  LoadSampleFiles(
      nullptr, [](const QString&) { return false; },
      [&](const QString&) {
        ++appended;
        throw Failure(QStringLiteral("Out of memory"));
      });
  EXPECT_EQ(appended, 1);
  ASSERT_EQ(ui->messages.size(), 1u);  // no question after the failure
  EXPECT_EQ(ui->messages[0].text,
            ErrorBoxText(ErrorTag::kLoadSamples, QStringLiteral("Out of memory"), 106));
}

// Checks the sample files in the source tree: four to six files, at least one template, at least
// one name with a non-ASCII character, and each file under 64 KiB.
TEST(ShippedSamples, AreSmallSpreadsheetsOfOurOwn) {
  const QDir samples(QStringLiteral(VELLUMARK_SOURCE_DIR "/resources/Samples"));
  const QStringList names = samples.entryList(QDir::Files);
  EXPECT_GE(names.size(), 4);
  EXPECT_LE(names.size(), 6);
  EXPECT_TRUE(std::any_of(names.begin(), names.end(),
                          [](const QString& n) { return n.endsWith(QStringLiteral(".ots")); }));
  EXPECT_TRUE(std::any_of(names.begin(), names.end(), [](const QString& n) {
    return std::any_of(n.begin(), n.end(), [](QChar c) { return c.unicode() > 127; });
  }));
  for (const QString& name : names) {
    QFile file(samples.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(name);
    EXPECT_LT(file.size(), 64 * 1024) << qPrintable(name);
    // An ODF package begins with its uncompressed "mimetype" entry.
    const QByteArray head = file.read(200);
    EXPECT_TRUE(head.startsWith("PK")) << qPrintable(name);
    // The spreadsheet mimetype is a prefix of the template mimetype, so this one search also
    // accepts the .ots files.
    EXPECT_TRUE(head.contains("mimetypeapplication/vnd.oasis.opendocument.spreadsheet"))
        << qPrintable(name);
  }
}

}  // namespace
}  // namespace vm
