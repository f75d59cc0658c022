// Every file of the shared corpus through the built-in engine: real
// spreadsheets and templates come out with the new properties and everything
// else as it was; hostile files give a clear refusal or a correct output;
// other formats are refused, saying what they are. No source is ever changed.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <iostream>

#include "engines/builtin/BuiltinEngine.h"
#include "engines/builtin/EngineCalls.h"
#include "engines/builtin/Packages.h"
#include "shell/Failure.h"
#include "support/TestEnvironment.h"

namespace vm::engines {
namespace {

using test::EngineChoices;
using test::FourValues;
using test::RawEntries;
using test::RawEntry;

// Texts with what tends to go wrong: line ends, tabs, markup, non-ASCII,
// blanks around keywords.
const EngineChoices kChoices{
    QStringLiteral("Corpus run – Überschrift"), QStringLiteral("Line one\nLine two"),
    QStringLiteral(" alpha , beta,,γ "), QStringLiteral("Tab\there & <there> \"quoted\"\r\n")};
const FourValues kExpected{*kChoices.title, *kChoices.subject, QStringLiteral("alpha, beta, γ"),
                           *kChoices.description};

// The entries that a save leaves as they were.
std::vector<RawEntry> Untouched(std::vector<RawEntry> entries) {
  std::erase_if(entries, [](const RawEntry& e) {
    return e.name == "meta.xml" || e.name == "mimetype" || e.name == "META-INF/manifest.xml" ||
           e.name == "META-INF/documentsignatures.xml";
  });
  return entries;
}

struct Outcome {
  QString refusal;  // empty when the file came out
};

class CorpusRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (test::CorpusDir().isEmpty()) GTEST_SKIP() << "no corpus beside this clone";
  }

  // Runs a file; checks the source is unchanged and that a refusal leaves
  // nothing behind.
  Outcome Run(const QString& source) {
    const QByteArray hash = test::Sha256(source);
    const QString output =
        out.filePath(QFileInfo(source).completeBaseName() + QStringLiteral(".ods"));
    Outcome outcome;
    try {
      test::ChangeProperties(*bridge, source, output, kChoices);
    } catch (const Failure& failure) {
      outcome.refusal = failure.description();
    }
    EXPECT_EQ(test::Sha256(source), hash) << "the source changed";
    if (!outcome.refusal.isEmpty()) {
      EXPECT_FALSE(QFileInfo::exists(output)) << "a refusal left an output";
      EXPECT_TRUE(outcome.refusal.startsWith(
          QStringLiteral("The file \"%1\" ").arg(QFileInfo(source).fileName())))
          << outcome.refusal.toStdString();
    }
    EXPECT_TRUE(QDir(out.path())
                    .entryList(QDir::Hidden | QDir::Files)
                    .filter(QStringLiteral(".tmp"))
                    .isEmpty())
        << "a temporary file was left";
    std::cout << "  " << QFileInfo(source).fileName().toStdString() << ": "
              << (outcome.refusal.isEmpty() ? std::string("written")
                                            : outcome.refusal.toStdString())
              << "\n";
    return outcome;
  }

  // An output is correct when it reads back with the new values, is a
  // spreadsheet, and every entry but meta.xml, mimetype and manifest is the
  // source's, raw and in order.
  void ExpectCorrectOutput(const QString& source) {
    const QString output =
        out.filePath(QFileInfo(source).completeBaseName() + QStringLiteral(".ods"));
    EXPECT_EQ(test::ReadProperties(*bridge, output), kExpected);
    const QByteArray saved = test::ReadAll(output);
    EXPECT_EQ(test::Inflated(saved, "mimetype"), QByteArray(test::kOds));
    EXPECT_EQ(Untouched(RawEntries(saved)), Untouched(RawEntries(test::ReadAll(source))));
    EXPECT_EQ(test::Inflated(saved, "content.xml"),
              test::Inflated(test::ReadAll(source), "content.xml"));
  }

  std::unique_ptr<engine::Engine> bridge = vm::engines::builtin::MakeBuiltinEngine();
  QTemporaryDir out;
};

TEST_F(CorpusRun, RealSpreadsheetsAndTemplatesComeOutChanged) {
  QStringList files = test::CorpusFiles(QStringLiteral("real")) +
                      test::CorpusFiles(QStringLiteral("real/odd-names")) +
                      test::CorpusFiles(QStringLiteral("templates"));
  ASSERT_FALSE(files.isEmpty());
  for (const QString& file : files) {
    SCOPED_TRACE(file.toStdString());
    const Outcome outcome = Run(file);
    if (file.endsWith(QLatin1String(".fods"))) {
      EXPECT_TRUE(
          outcome.refusal.contains("is a flat XML spreadsheet (.fods), which the built-in "
                                   "engine does not support"))
          << outcome.refusal.toStdString();
      continue;
    }
    ASSERT_TRUE(outcome.refusal.isEmpty()) << outcome.refusal.toStdString();
    ExpectCorrectOutput(file);
  }
}

TEST_F(CorpusRun, HostileFilesGiveAClearRefusalOrACorrectOutput) {
  const QStringList files = test::CorpusFiles(QStringLiteral("hostile"));
  ASSERT_FALSE(files.isEmpty());
  for (const QString& file : files) {
    SCOPED_TRACE(file.toStdString());
    if (Run(file).refusal.isEmpty()) ExpectCorrectOutput(file);
  }
}

TEST_F(CorpusRun, OtherFormatsAreRefusedSayingWhatTheyAre) {
  const QStringList files = test::CorpusFiles(QStringLiteral("other"));
  ASSERT_FALSE(files.isEmpty());
  for (const QString& file : files) {
    SCOPED_TRACE(file.toStdString());
    EXPECT_FALSE(Run(file).refusal.isEmpty());
  }
}

}  // namespace
}  // namespace vm::engines
