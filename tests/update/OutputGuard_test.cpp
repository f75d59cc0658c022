/*
 * Checks which outputs OutputGuard lets a run save. Each case makes files and links in a temporary
 * folder and walks the list from position 1, building each output with OutputPathFor and asking
 * Refusal. It reports a save with Saved only when nothing was refused, so later positions see what
 * earlier ones wrote. Refusal texts are compared after "@" is replaced by the folder. A second
 * test changes the list between calls to show that Refusal reads the list as it is at each call.
 */
#include "update/OutputGuard.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/TestEnvironment.h"
#include "update/BatchRunDoubles.h"
#include "engine/OutputPath.h"

namespace vm {
namespace {

// One run over a list of files in a scratch folder: which positions may be
// saved, and what the refusals say. Paths in a case are relative to the folder;
// "@" in an expected text stands for the folder.
struct GuardCase {
  const char* name;
  std::vector<const char*> existing;  // files made before the run; "link->target" makes a link
  std::vector<const char*> list;
  const char* outputFolder;
  std::vector<const char*> refusals;  // per position: "" when it may be saved
};

class OutputGuardTest : public ::testing::TestWithParam<GuardCase> {
 protected:
  // Joins a relative path to the folder and cleans it, so "d" becomes the folder path followed by
  // /d, with no doubled or trailing slashes.
  QString At(const char* relative) const {
    return QDir::cleanPath(dir.path() + QLatin1Char('/') + QString::fromUtf8(relative));
  }
  // An entry without "->" becomes a file holding "x". An entry with it makes a link: the part
  // before the arrow is the link and the part after is its target, so "linked->d" makes
  // folder/linked point at folder/d.
  void Make(const char* entry) {
    const QString text = QString::fromUtf8(entry);
    const qsizetype arrow = text.indexOf(QStringLiteral("->"));
    if (arrow < 0) return test::WriteFile(At(entry), "x");
    QDir().mkpath(QFileInfo(At(qPrintable(text.left(arrow)))).absolutePath());
    // A failed ASSERT here ends only Make, and the test goes on with the next entry.
    ASSERT_TRUE(QFile::link(At(qPrintable(text.mid(arrow + 2))), At(qPrintable(text.left(arrow)))));
  }
  QTemporaryDir dir;
};

TEST_P(OutputGuardTest, RefusesOnlyWhatWouldLoseData) {
  const GuardCase& c = GetParam();
  for (const char* entry : c.existing) Make(entry);
  test::ListOfFiles files;
  for (const char* path : c.list) files.paths << At(path);
  // OutputPathFor gets the folder with a trailing separator.
  const QString folder = At(c.outputFolder) + QLatin1Char('/');

  OutputGuard guard;
  // One expected text per listed file, checked before the walk starts.
  ASSERT_EQ(c.refusals.size(), c.list.size());
  // Positions count from 1, so the expected text for a position is at index position - 1.
  for (int position = 1; position <= files.FileCount(); ++position) {
    const QString source = files.FileAt(position);
    const QString output = OutputPathFor(source, folder, '/');
    const auto refusal = guard.Refusal(files, position, source, output);
    // Only an allowed file counts as saved; a refused one leaves the guard unchanged, and the
    // refusals at later positions depend on this.
    if (!refusal) guard.Saved(source, output);
    QString expected = QString::fromUtf8(c.refusals[position - 1]);
    expected.replace(QLatin1Char('@'), dir.path());
    EXPECT_EQ(refusal.value_or(QString()), expected) << c.name << ", position " << position;
  }
}

// Each case is named by its index, since the descriptive names contain spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutputGuardTest,
    ::testing::Values(
        GuardCase{"the template after its spreadsheet, in place",
                  {"d/Budget.ods", "d/Budget.ots"},
                  {"d/Budget.ods", "d/Budget.ots"},
                  "d",
                  {"",
                   "@/d/Budget.ots would replace @/d/Budget.ods, which this run already "
                   "updated; skipped."}},
        GuardCase{"the template before its spreadsheet, in place",
                  {"d/Budget.ods", "d/Budget.ots"},
                  {"d/Budget.ots", "d/Budget.ods"},
                  "d",
                  {"@/d/Budget.ots would replace @/d/Budget.ods, which this run has still to "
                   "read; skipped.",
                   ""}},
        GuardCase{"two sources of one name, another output folder",
                  {"a/Budget.ods", "b/Budget.ods", "out/keep"},
                  {"a/Budget.ods", "b/Budget.ods"},
                  "out",
                  {"",
                   "@/b/Budget.ods would replace @/out/Budget.ods, which this run already "
                   "saved from @/a/Budget.ods; skipped."}},
        GuardCase{"different names, names differing in case only",
                  {"d/Budget.ods", "d/budget.ots", "d/Plan.ots"},
                  {"d/Budget.ods", "d/budget.ots", "d/Plan.ots"},
                  "d",
                  {"", "", ""}},
        GuardCase{"the output folder through a linked folder",
                  {"d/Budget.ods", "d/Budget.ots", "linked->d"},
                  {"d/Budget.ots", "d/Budget.ods"},
                  "linked",
                  {"@/d/Budget.ots would replace @/linked/Budget.ods, which this run has still "
                   "to read (listed as @/d/Budget.ods); skipped.",
                   ""}},
        GuardCase{"a listed link to a file the output would replace",
                  {"out/Plan.ods", "in/Plan.ots", "in/link.ods->out/Plan.ods"},
                  {"in/Plan.ots", "in/link.ods"},
                  "out",
                  {"@/in/Plan.ots would replace @/out/Plan.ods, which this run has still to "
                   "read (listed as @/in/link.ods); skipped.",
                   ""}},
        GuardCase{"the same file twice, in place",
                  {"d/Budget.ods"},
                  {"d/Budget.ods", "d/Budget.ods"},
                  "d",
                  {"@/d/Budget.ods would replace @/d/Budget.ods, which this run has still to "
                   "read; skipped.",
                   ""}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The main window stays usable while the run yields, so the list can change
// between two files; the guard must judge by the list as it is now.
TEST(OutputGuard, FollowsTheListAsItChangesDuringTheRun) {
  QTemporaryDir dir;
  test::WriteFile(dir.filePath(QStringLiteral("Budget.ods")), "x");
  const QString output = dir.filePath(QStringLiteral("Budget.ods"));
  test::ListOfFiles files;
  files.paths = {dir.filePath(QStringLiteral("Budget.ots")), output};
  OutputGuard guard;
  // Budget.ots would replace Budget.ods, which is still listed at position 2 and not yet read.
  EXPECT_NE(guard.Refusal(files, 1, files.paths[0], output), std::nullopt);
  files.paths.removeLast();  // taken off the list: nothing left to keep
  EXPECT_EQ(guard.Refusal(files, 1, files.paths[0], output), std::nullopt);
  files.paths.append(output);  // added again: kept again
  EXPECT_NE(guard.Refusal(files, 1, files.paths[0], output), std::nullopt);
}

}  // namespace
}  // namespace vm
