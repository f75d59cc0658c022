// The contract both bridges keep: the same file, run with the same choices
// through the office and through the built-in engine, reads back with the
// same Title, Subject, Keywords and Comments, whichever engine reads it. Every
// corpus file that both engines open counts.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <iostream>

#include "office/builtin/BuiltinBridge.h"
#include "office/builtin/EngineCalls.h"
#include "office/uno/UnoBridge.h"
#include "shell/Failure.h"
#include "support/TestEnvironment.h"

namespace vm::office {
namespace {

using test::EngineChoices;
using test::FourValues;

// The choices a file gets, in turn: every kind of change, and "Do not change"
// that writes back what the file has.
const EngineChoices kChoiceTable[] = {
    {QStringLiteral("Contract title"), QStringLiteral("Subject line"), QStringLiteral("one, two ,three,,"),
     QStringLiteral("Comments\nover two lines")},
    {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    {QStringLiteral("Überschrift & <Zeichen>"), std::nullopt, QStringLiteral(" einzeln "), QString()},
    {QString(), QStringLiteral("Tab\tin the middle"), std::nullopt, std::nullopt},
};

struct Engine {
  const char* name;
  OfficeBridge* bridge;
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

// Corpus files the office hangs on, as the corpus notes say: the office
// bridge ends such an office after a minute, which teaches nothing here.
QStringList HangTheOffice() {
  QStringList names;
  QFile sources(test::CorpusDir() + QStringLiteral("/SOURCES.tsv"));
  if (!sources.open(QIODevice::ReadOnly)) return names;
  for (const QByteArray& line : sources.readAll().split('\n')) {
    const QList<QByteArray> columns = line.split('\t');
    if (columns.size() > 9 && columns[9].contains(": TIMEOUT"))
      names << QFileInfo(QString::fromUtf8(columns[0])).fileName();
  }
  return names;
}

class Contract : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    UnoOptions options;
    options.profileFolder = QStringLiteral(VELLUMARK_CONTRACT_PROFILE);
    options.pauseAfterSaveSeconds = 0;
    office_ = new UnoBridge(options);
    builtin_ = MakeBuiltinBridge().release();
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
    const Engine engines[] = {
        {"office", office_, work.filePath(QStringLiteral("office"))},
        {"builtin", builtin_, work.filePath(QStringLiteral("builtin"))},
    };
    const QStringList hang = HangTheOffice();
    int compared = 0;
    int row = 0;
    for (const QString& folder : folders) {
      for (const QString& source : Files(folder)) {
        if (hang.contains(QFileInfo(source).fileName())) continue;
        SCOPED_TRACE(source.toStdString());
        const EngineChoices& choices = kChoiceTable[row++ % std::size(kChoiceTable)];
        QStringList outputs;
        QStringList refusals;
        for (const Engine& engine : engines) {
          const QString output = engine.outputFolder + QLatin1Char('/') +
                                 QFileInfo(source).completeBaseName() + QStringLiteral(".ods");
          try {
            test::ChangeProperties(*engine.bridge, source, output, choices);
            outputs << output;
          } catch (const Failure& failure) {
            refusals << QStringLiteral("%1: %2").arg(QLatin1String(engine.name), failure.description());
          }
        }
        if (outputs.size() < 2) {
          std::cout << "  not both: " << QFileInfo(source).fileName().toStdString() << " ("
                    << refusals.join(QStringLiteral("; ")).left(200).toStdString() << ")\n";
          continue;
        }
        // Each engine reads each output.
        std::vector<FourValues> readings;
        for (const QString& output : outputs)
          for (const Engine& engine : engines) readings.push_back(test::ReadProperties(*engine.bridge, output));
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
        ++compared;
      }
    }
    std::cout << "  compared " << compared << " files\n";
    EXPECT_GT(compared, 0);
  }

  static inline OfficeBridge* office_ = nullptr;
  static inline OfficeBridge* builtin_ = nullptr;
  QTemporaryDir work;
};

TEST_F(Contract, RealSpreadsheets) { RunFolders({QStringLiteral("real"), QStringLiteral("real/odd-names")}); }

TEST_F(Contract, Templates) { RunFolders({QStringLiteral("templates")}); }

TEST_F(Contract, HostileFilesBothEnginesOpen) { RunFolders({QStringLiteral("hostile")}); }

}  // namespace
}  // namespace vm::office
