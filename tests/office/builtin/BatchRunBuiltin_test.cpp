// The batch run with the built-in engine: every real spreadsheet and template
// of the corpus in one run, no office anywhere; flat XML files get their error
// boxes and the run goes on.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "office/Engines.h"
#include "office/builtin/BuiltinBridge.h"
#include "office/builtin/EngineCalls.h"
#include "office/builtin/Packages.h"
#include "shell/IsInstalled.h"
#include "support/ScriptedUi.h"
#include "support/TestEnvironment.h"
#include "update/BatchRun.h"
#include "update/BatchRunDoubles.h"

namespace vm {
namespace {

// Installs a bridge for the test and puts the previous one back.
class BridgeScope {
 public:
  // SetBridge hands back the bridge it replaces. That bridge is kept here and put back in the
  // destructor, so a failing test still restores it.
  explicit BridgeScope(std::unique_ptr<office::OfficeBridge> bridge)
      : previous_(office::SetBridge(std::move(bridge))) {}
  ~BridgeScope() { office::SetBridge(std::move(previous_)); }

 private:
  std::unique_ptr<office::OfficeBridge> previous_;
};

// Runs every spreadsheet and template of the corpus through one batch with the built-in engine. It
// sets Subject and Keywords, uses the file name as the title, and writes the results into a
// temporary folder.
TEST(BatchRunBuiltin, RunsTheWholeCorpusInOneBatch) {
  const QStringList sources = test::CorpusFiles(QStringLiteral("real")) +
                              test::CorpusFiles(QStringLiteral("real/odd-names")) +
                              test::CorpusFiles(QStringLiteral("templates"));
  if (sources.isEmpty()) GTEST_SKIP() << "no corpus beside this clone";
  BridgeScope engine(office::MakeBuiltinBridge());
  test::ScriptedUiScope ui;
  QTemporaryDir out;
  test::ListOfFiles files;
  files.paths = sources;
  test::Choices choices;
  // The trailing separator marks the value as a folder, and output names are added directly after
  // it.
  choices.folder = out.path() + QDir::separator();
  choices.useFileName = true;
  choices.changeTo = {Property::Subject, Property::Keywords};
  choices.texts = {{Property::Subject, QStringLiteral("Batch subject\nsecond line")},
                   {Property::Keywords, QStringLiteral("batch, corpus ,, check")}};
  test::Display display;
  bool busy = false;
  RunBatch(busy, files, choices, display, nullptr);

  ASSERT_FALSE(ui->messages.empty());
  EXPECT_EQ(ui->messages.back().text, QStringLiteral("Done."));
  QStringList flat;
  for (const QString& source : sources)
    if (source.endsWith(QLatin1String(".fods"))) flat << QFileInfo(source).fileName();
  int refusals = 0;
  for (const auto& message : ui->messages)
    if (message.text.contains(QLatin1String("is a flat XML spreadsheet (.fods)"))) ++refusals;
  // Each flat XML source must be refused exactly once, and the run still ends with "Done.".
  EXPECT_EQ(refusals, flat.size());

  auto reader = office::MakeBuiltinBridge();
  int checked = 0;
  for (const QString& source : sources) {
    if (source.endsWith(QLatin1String(".fods"))) continue;
    SCOPED_TRACE(source.toStdString());
    // Each output takes the source's base name with .ods, so templates come out as spreadsheets as
    // well.
    const QString output = out.filePath(QFileInfo(source).completeBaseName() + QStringLiteral(".ods"));
    const test::FourValues read = test::ReadProperties(*reader, output);
    // useFileName puts the source file name, extension included, into the title.
    EXPECT_EQ(read.title, QFileInfo(source).fileName());
    EXPECT_EQ(read.subject, QStringLiteral("Batch subject\nsecond line"));
    EXPECT_EQ(read.keywords, QStringLiteral("batch, corpus, check"));
    // Description was not in changeTo, so it must equal the source's own value.
    EXPECT_EQ(read.description, test::ReadProperties(*reader, source).description);
    ++checked;
  }
  // Every non-flat source must have been checked, none skipped.
  EXPECT_EQ(checked, sources.size() - flat.size());
}

TEST(BatchRunBuiltin, TheStartUpCheckPassesWithoutAnOffice) {
  test::ClearSettings();
  qputenv("VELLUMARK_ENGINE", "builtin");
  qputenv("VELLUMARK_OFFICE", "/nonexistent/office");  // no office to be found either
  // Clearing the bridge makes the program build one from the engine choice. The scope puts the
  // earlier bridge back afterwards.
  BridgeScope chosen(nullptr);  // the program's bridge is made anew from the choice
  test::ScriptedUiScope ui;
  EXPECT_TRUE(CheckOfficeInstalled());
  EXPECT_TRUE(ui->messages.empty());
  EXPECT_TRUE(ui->opened.empty());
  // The variables are unset after the checks. EXPECT does not return early, so this line always
  // runs.
  qunsetenv("VELLUMARK_ENGINE");
  qunsetenv("VELLUMARK_OFFICE");
}

}  // namespace
}  // namespace vm
