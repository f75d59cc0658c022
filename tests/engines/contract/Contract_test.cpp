// The contract both engines keep: the same file, run with the same choices
// through the office and through the built-in engine, reads back with the
// same Title, Subject, Keywords and Comments, whichever engine reads it. Every
// corpus file that both engines open counts.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <iostream>
#include <map>

#include "engine/Keywords.h"
#include "engines/builtin/BuiltinEngine.h"
#include "engines/builtin/EngineCalls.h"
#include "engines/office/UnoEngine.h"
#include "shell/Failure.h"
#include "support/TestEnvironment.h"

namespace vm::engines::office {
namespace {

using test::EngineChoices;
using test::FourValues;

// The choices a file gets, in turn: every kind of change, and "Do not change"
// that writes back what the file has.
const EngineChoices kChoiceTable[] = {
    {QStringLiteral("Contract title"), QStringLiteral("Subject line"),
     QStringLiteral("one, two ,three,,"), QStringLiteral("Comments\nover two lines")},
    {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    {QStringLiteral("Überschrift & <Zeichen>"), std::nullopt, QStringLiteral(" einzeln "),
     QString()},
    {QString(), QStringLiteral("Tab\tin the middle"), std::nullopt, std::nullopt},
    // One keyword rule: no-break spaces around a keyword are trimmed by both.
    {std::nullopt, std::nullopt, QStringLiteral("\u00a0nbsp\u00a0,\u00a0kept inside\u00a0"),
     std::nullopt},
};

struct Named {
  const char* name;
  engine::Engine* engine;
  QString outputFolder;
};

QStringList Files(const QString& folder) {
  const QString corpus = test::CorpusDir();
  if (corpus.isEmpty()) return {};
  QStringList files;
  const QDir dir(corpus + QLatin1Char('/') + folder);
  for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) files << dir.filePath(name);
  return files;
}

// A corpus file's notes, by file name: column 9 is how LibreOffice fared
// with it, column 8 what unzip made of it.
std::map<QString, QList<QByteArray>> CorpusNotes() {
  std::map<QString, QList<QByteArray>> notes;
  QFile sources(test::CorpusDir() + QStringLiteral("/SOURCES.tsv"));
  if (!sources.open(QIODevice::ReadOnly)) return notes;
  for (const QByteArray& line : sources.readAll().split('\n')) {
    const QList<QByteArray> columns = line.split('\t');
    if (columns.size() > 9) notes[QFileInfo(QString::fromUtf8(columns[0])).fileName()] = columns;
  }
  return notes;
}

// Files the office hangs on, as the notes say: the office engine ends such an
// office after a minute, which teaches nothing here.
bool HangsTheOffice(const QList<QByteArray>& note) { return note.value(9).contains(": TIMEOUT"); }

// Where the notes lead one engine to refuse what the other accepts: the office
// failed on it in the notes; or it is no package the built-in engine takes:
// flat XML, encrypted, not a clean ZIP, or a meta.xml that is missing or does
// not parse (an .xlsx by another name, two meta.xml entries).
bool OneSidedIsKnown(const QString& name, const QList<QByteArray>& note, const QString& refusedBy) {
  if (refusedBy == QLatin1String("office")) return !note.value(9).contains(": OK");
  const QByteArray unzip = note.value(8);
  return name.endsWith(QLatin1String(".fods")) || !unzip.startsWith("unzip -l OK") ||
         unzip.contains("XML parse error") || unzip.contains("no meta.xml extracted") ||
         note.value(5).contains("encrypt");
}

class Contract : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    UnoOptions options;
    options.profileFolder = QStringLiteral(VELLUMARK_CONTRACT_PROFILE);
    options.pauseAfterSaveSeconds = 0;
    office_ = new UnoEngine(options);
    builtin_ = vm::engines::builtin::MakeBuiltinEngine().release();
  }
  static void TearDownTestSuite() {
    office_->Shutdown();
    delete office_;
    delete builtin_;
  }
  void SetUp() override {
    if (test::CorpusDir().isEmpty()) GTEST_SKIP() << "no corpus beside this clone";
    QDir(work.path()).mkpath(QStringLiteral("office"));
    QDir(work.path()).mkpath(QStringLiteral("builtin"));
  }

  // Runs every file of the folders through both engines and compares.
  void RunFolders(const QStringList& folders) {
    const Named engines[] = {
        {"office", office_, work.filePath(QStringLiteral("office"))},
        {"builtin", builtin_, work.filePath(QStringLiteral("builtin"))},
    };
    const std::map<QString, QList<QByteArray>> notes = CorpusNotes();
    int compared = 0;
    int row = 0;
    for (const QString& folder : folders) {
      for (const QString& source : Files(folder)) {
        const QString name = QFileInfo(source).fileName();
        const QList<QByteArray> note = notes.count(name) ? notes.at(name) : QList<QByteArray>();
        if (HangsTheOffice(note)) continue;
        SCOPED_TRACE(source.toStdString());
        const EngineChoices& choices = kChoiceTable[row++ % std::size(kChoiceTable)];
        QStringList outputs;
        QStringList refusals;
        QStringList refusedBy;
        for (const Named& engine : engines) {
          const QString output = engine.outputFolder + QLatin1Char('/') +
                                 QFileInfo(source).completeBaseName() + QStringLiteral(".ods");
          try {
            test::ChangeProperties(*engine.engine, source, output, choices);
            outputs << output;
          } catch (const Failure& failure) {
            refusedBy << QLatin1String(engine.name);
            refusals << QStringLiteral("%1: %2").arg(QLatin1String(engine.name),
                                                     failure.description());
          }
        }
        if (outputs.size() == 1) {
          EXPECT_TRUE(OneSidedIsKnown(name, note, refusedBy.value(0)))
              << "only one engine refuses " << name.toStdString() << ": "
              << refusals.join(QStringLiteral("; ")).toStdString();
        }
        if (outputs.size() < 2) {
          std::cout << "  not both: " << QFileInfo(source).fileName().toStdString() << " ("
                    << refusals.join(QStringLiteral("; ")).left(200).toStdString() << ")\n";
          continue;
        }
        // Each engine reads each output.
        std::vector<FourValues> readings;
        for (const QString& output : outputs)
          for (const Named& engine : engines)
            readings.push_back(test::ReadProperties(*engine.engine, output));
        for (size_t i = 1; i < readings.size(); ++i)
          EXPECT_EQ(readings[i], readings[0]) << "reading " << i << " (output, engine) of "
                                              << QFileInfo(source).fileName().toStdString();
        // And the choices are what both hold.
        if (choices.title) {
          EXPECT_EQ(readings[0].title, *choices.title);
        }
        if (choices.description) {
          EXPECT_EQ(readings[0].description, *choices.description);
        }
        if (choices.keywords) {
          EXPECT_EQ(readings[0].keywords,
                    engine::JoinKeywords(engine::SplitKeywords(*choices.keywords)));
        }
        ++compared;
      }
    }
    std::cout << "  compared " << compared << " files\n";
    EXPECT_GT(compared, 0);
  }

  static inline engine::Engine* office_ = nullptr;
  static inline engine::Engine* builtin_ = nullptr;
  QTemporaryDir work;
};

TEST_F(Contract, RealSpreadsheets) {
  RunFolders({QStringLiteral("real"), QStringLiteral("real/odd-names")});
}

TEST_F(Contract, Templates) { RunFolders({QStringLiteral("templates")}); }

TEST_F(Contract, HostileFilesBothEnginesOpen) { RunFolders({QStringLiteral("hostile")}); }

}  // namespace
}  // namespace vm::engines::office
