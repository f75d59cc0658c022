// The choice auto against the real office: spreadsheet packages never start
// an office; the first flat XML file does, and goes through it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "OdfFiles.h"
#include "TestOffice.h"
#include "engines/AutoEngine.h"
#include "engines/builtin/BuiltinEngine.h"
#include "shell/Yield.h"
#include "support/EngineScope.h"
#include "support/Scopes.h"
#include "support/ScriptedUi.h"
#include "support/TestEnvironment.h"
#include "update/BatchRun.h"
#include "update/BatchRunDoubles.h"

namespace vm {
namespace {

QString Fixture(const char* name) {
  return QStringLiteral(VELLUMARK_SOURCE_DIR "/tests/data/builtin/") + QLatin1String(name);
}

TEST(AutoRoute, TheOfficeStartsWhenTheFlatFileComesUpAndConvertsIt) {
  engines::office::UnoEngine* office = nullptr;
  long long officeWhenOpening = -1;
  test::EngineScope engine(engines::MakeAutoEngine(engines::builtin::MakeBuiltinEngine(), [&] {
    auto made =
        std::make_unique<engines::office::UnoEngine>(test::TestOfficeOptions(QStringLiteral("auto")));
    office = made.get();
    return made;
  }));
  test::ScriptedUiScope ui;
  QTemporaryDir out, sources;
  // Names of their own: a run refuses a file that would replace another's result.
  const auto copy = [&](const char* fixture, const char* name) {
    const QString path = sources.filePath(QLatin1String(name));
    EXPECT_TRUE(QFile::copy(Fixture(fixture), path));
    return path;
  };
  test::ListOfFiles files;
  files.paths = {copy("sales.ods", "sales.ods"), copy("sales.ots", "plan.ots"),
                 copy("sales.fods", "flat.fods")};
  test::Choices choices;
  choices.folder = out.path() + QDir::separator();
  choices.useFileName = true;
  test::Display display;
  bool busy = false;
  // Each file is shown before it is worked on: no office until the third.
  test::YieldHookScope hook([&] {
    if (display.events.filter(QStringLiteral("Processing: flat.fods")).isEmpty())
      officeWhenOpening = office ? office->OfficeProcessId() : 0;
  });
  RunBatch(busy, files, choices, display, nullptr);

  EXPECT_EQ(officeWhenOpening, 0);
  ASSERT_NE(office, nullptr);
  EXPECT_GT(office->OfficeProcessId(), 0);
  EXPECT_EQ(test::ErrorLabels(*ui), std::vector<int>{});
  // The flat file came last, through the office, and came out a spreadsheet.
  EXPECT_EQ(QDir(out.path()).entryList(QDir::Files),
            (QStringList{"flat.ods", "plan.ods", "sales.ods"}));
  const auto saved = test::ReadOdf(out.filePath("flat.ods"));
  ASSERT_TRUE(saved && saved->meta);
  EXPECT_EQ(saved->mimetype, test::kSpreadsheetType);
  EXPECT_EQ(saved->meta->title, QStringLiteral("flat.fods"));
  office->Shutdown();
}

}  // namespace
}  // namespace vm
