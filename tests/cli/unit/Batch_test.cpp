// The batch over an engine: what is written where, what is left alone, and how
// every outcome is counted.
#include "cli/Batch.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "CliTestFiles.h"
#include "FakeEngine.h"

namespace vm::cli {
namespace {

using test::FakeEngine;

// The fake engine serves made-up paths that never reach the disk. a.ods already has the title "A",
// and signed.ods is the one marked signed.
class BatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.files["/in/a.ods"] = {{"A", "", "x, y", ""}};
    engine.files["/in/b.ots"] = {{"B", "S", "", "C"}, false, true};
    engine.files["/in/signed.ods"] = {{"", "", "", ""}, true};
  }
  // Without explicit sources, the run covers a.ods, b.ots and missing.ods. The engine has no entry
  // for missing.ods, so that third result is the failure.
  std::vector<FileResult> Run(const Edits& edits, BatchSettings settings,
                              QStringList sources = {}) {
    if (sources.isEmpty()) sources = {"/in/a.ods", "/in/b.ots", "/in/missing.ods"};
    std::vector<Job> jobs;
    for (const QString& source : sources) {
      // In output mode the name before its first dot gets ".ods" under /out. For example,
      // "/in/b.ots" becomes "b.ots", then "b", then "/out/b.ods". In place, the output is the
      // source.
      const QString output =
          settings.inPlace ? source : "/out/" + source.section('/', -1).section('.', 0, 0) + ".ods";
      jobs.push_back({{source, output}, edits});
    }
    ProgressLine progress(jobs.size(), false);
    // The engine triple is the whole engine, then no parallel engine, then no deferral test.
    // DeferredFilesGoThroughTheWholeEngine fills all three.
    return RunBatch({engine, nullptr, {}}, jobs, settings, progress);
  }
  // Sets only the title. Every other edit keeps its default, so each change a test sees comes from
  // the title.
  static Edits Title(const char* text) {
    Edits edits;
    edits.title.text = QString::fromUtf8(text);
    return edits;
  }
  FakeEngine engine;
};

// Title "A" matches a.ods, so it counts as unchanged. It is still saved, because output mode
// writes every file it can open. The single failure makes the exit code 1.
TEST_F(BatchTest, OutputModeSavesEveryFileAsSpreadsheetAndReportsFailures) {
  const auto results = Run(Title("A"), {});
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0].status, Status::Unchanged);  // title already "A": saved all the same
  EXPECT_EQ(results[1].status, Status::Changed);
  EXPECT_EQ(results[2].status, Status::Failed);
  EXPECT_EQ(results[2].error, "File not found");
  EXPECT_TRUE(engine.log.contains("save /in/a.ods -> /out/a.ods ods"));
  EXPECT_TRUE(engine.log.contains("save /in/b.ots -> /out/b.ods ods"));
  EXPECT_EQ(engine.saved["/out/b.ods"].properties.title, "A");
  EXPECT_EQ(ExitCodeOf(results), 1);
}

// A result named other than .ods is saved only by an engine that says what
// kind of document it opened; the office would write a spreadsheet there.
TEST_F(BatchTest, AResultKeepingItsExtensionNeedsAnEngineThatKeepsTheKind) {
  // known.odt has a media type recorded in the fake engine and unknown.docx has none. The second
  // file fails before any save, so no spreadsheet is written under a .docx name.
  engine.files["/in/known.odt"] = {{"", "", "", ""}};
  engine.mediaTypes["/in/known.odt"] = "application/vnd.oasis.opendocument.text";
  engine.files["/in/unknown.docx"] = {{"", "", "", ""}};
  std::vector<Job> jobs{{{"/in/known.odt", "/out/known.odt"}, Title("A")},
                        {{"/in/unknown.docx", "/out/unknown.docx"}, Title("A")}};
  ProgressLine progress(jobs.size(), false);
  const auto results = RunBatch({engine, nullptr, {}}, jobs, {}, progress);
  EXPECT_EQ(results[0].status, Status::Changed);
  EXPECT_EQ(results[1].status, Status::Failed);
  EXPECT_TRUE(results[1].error.contains("saved as an .ods spreadsheet named /out/unknown.docx"));
  EXPECT_FALSE(engine.saved.contains("/out/unknown.docx"));
}

TEST_F(BatchTest, NoClobberLeavesAnOutputThatExists) {
  // A real folder, so that the taken output exists on disk. b.ods in the same folder does not
  // exist and is written.
  QTemporaryDir dir;
  const QString taken = dir.filePath("a.ods");
  test::WriteFile(taken, "mine");
  std::vector<Job> jobs{{{"/in/a.ods", taken}, Title("New")},
                        {{"/in/b.ots", dir.filePath("b.ods")}, Title("New")}};
  ProgressLine progress(jobs.size(), false);
  const auto results = RunBatch({engine, nullptr, {}}, jobs, {.noClobber = true}, progress);
  EXPECT_EQ(results[0].status, Status::Skipped);
  EXPECT_TRUE(results[0].error.contains("exists (--no-clobber)"));
  EXPECT_FALSE(engine.saved.contains(taken));
  EXPECT_EQ(results[1].status, Status::Changed);
}

// a.ods already has the title, so in place it is neither saved nor given an output. b.ots is saved
// over itself with "same", keeping its kind. Its one change records the old title "B".
TEST_F(BatchTest, InPlaceKeepsTheKindAndLeavesUnchangedFilesAlone) {
  const auto results = Run(Title("A"), {.inPlace = true});
  EXPECT_FALSE(engine.log.filter("/in/a.ods ->").size());
  EXPECT_TRUE(results[0].output.isEmpty());
  EXPECT_TRUE(engine.log.contains("save /in/b.ots -> /in/b.ots same"));
  EXPECT_EQ(results[1].changes.size(), 1u);
  EXPECT_EQ(results[1].changes[0].before, "B");
}

// The edits are still worked out, so a.ods reports Changed. The close count is 2 because
// missing.ods never opened and has nothing to release.
TEST_F(BatchTest, DryRunOpensAndReadsButNeverAppliesOrSaves) {
  const auto results = Run(Title("New"), {.dryRun = true});
  EXPECT_TRUE(engine.log.filter("apply").isEmpty());
  EXPECT_TRUE(engine.log.filter("save").isEmpty());
  EXPECT_EQ(results[0].status, Status::Changed);
  EXPECT_EQ(engine.log.filter("close").size(), 2);  // every opened file is released
}

// The refused save fails a.ods with "Disk full" and no changes listed. The late failure fails
// b.ots after its save returned. signed.ods is untouched by either and changes as usual.
TEST_F(BatchTest, FailedSaveAndLateFailureBothFailTheirFileOnly) {
  engine.refuseSave.insert("/out/a.ods");
  engine.failLate.insert("/out/b.ods");
  const auto results = Run(Title("Z"), {}, {"/in/a.ods", "/in/b.ots", "/in/signed.ods"});
  EXPECT_EQ(results[0].status, Status::Failed);
  EXPECT_EQ(results[0].error, "Disk full");
  EXPECT_TRUE(results[0].changes.empty());
  EXPECT_EQ(results[1].status, Status::Failed);
  EXPECT_EQ(results[1].error, "Input/output error");
  EXPECT_EQ(results[2].status, Status::Changed);
}

// The undo journal is one for all files, in place too: its first failure,
// at a save or as saves are made durable, stops the run, and every file not
// done carries that one reason.
TEST_F(BatchTest, AJournalFailureStopsTheRunOnceInPlaceToo) {
  // The fixture's engine lives across both passes, so its log, its failure sets and c.ods are
  // reset at the start of each pass.
  const QString why = QStringLiteral("The undo journal cannot be written (x: No space).");
  for (const bool late : {false, true}) {
    SCOPED_TRACE(late ? "late" : "at a save");
    engine.files["/in/c.ods"] = {{"C", "", "", ""}};
    engine.log.clear();
    engine.failLate.clear();
    engine.journalFails.clear();
    engine.lateStopsRun = late;
    // In the late case both saves succeed and then fail, and lateStopsRun makes that failure stop
    // the run. In the other case the journal fails at the first file's save.
    if (late)
      engine.failLate = {"/in/a.ods", "/in/c.ods"};
    else
      engine.journalFails.insert("/in/a.ods");
    BatchSettings settings;
    settings.inPlace = true;
    const auto results = Run(Title("Z"), settings, {"/in/a.ods", "/in/c.ods"});
    ASSERT_EQ(results.size(), 2u);
    for (const FileResult& result : results) {
      EXPECT_EQ(result.status, Status::NotDone) << result.source.toStdString();
      EXPECT_EQ(result.error, late ? QStringLiteral("Input/output error") : why);
    }
    // A journal failure at a save stops the run before c.ods is saved at all.
    if (!late) {
      EXPECT_TRUE(engine.log.filter("save /in/c.ods").isEmpty());
    }
  }
}

// However the output was typed, a failure the engine reports after the save
// returned, under its own spelling of the path, fails that file.
TEST_F(BatchTest, ALateFailureFailsTheFileHoweverItsOutputWasTyped) {
  // Three spellings of one relative path. Each pass sets failLate to exactly the typed spelling,
  // and the file must still fail with exit code 1.
  for (const QString& typed : {QStringLiteral("rel-out/b.ods"), QStringLiteral("./rel-out//b.ods"),
                               QStringLiteral("rel-out/../rel-out/b.ods")}) {
    engine.failLate = {typed};
    std::vector<Job> jobs{{{"/in/b.ots", typed}, Title("Z")}};
    ProgressLine progress(jobs.size(), false);
    const auto results = RunBatch({engine, nullptr, {}}, jobs, {}, progress);
    EXPECT_EQ(results[0].status, Status::Failed) << typed.toStdString();
    EXPECT_EQ(results[0].error, "Input/output error");
    EXPECT_EQ(ExitCodeOf(results), 1);
  }
}

TEST_F(BatchTest, SignedFilesAreFlaggedOrSkipped) {
  // Without refuseSigned the signed file is saved. The result, the JSON record and the summary
  // report all say that its signature was removed.
  auto results = Run(Title("T"), {}, {"/in/signed.ods"});
  EXPECT_TRUE(results[0].isSigned);
  EXPECT_EQ(results[0].status, Status::Changed);
  EXPECT_TRUE(ResultRecord(results[0], false)["signatureRemoved"].toBool());
  EXPECT_TRUE(Summary(results, false).report.contains("signature removed: /in/signed.ods"));
  engine.log.clear();
  // With refuseSigned the file is skipped and never saved. A skip does not count as a failure, so
  // the exit code is 0.
  results = Run(Title("T"), {.refuseSigned = true}, {"/in/signed.ods"});
  EXPECT_EQ(results[0].status, Status::Skipped);
  EXPECT_TRUE(engine.log.filter("save").isEmpty());
  EXPECT_EQ(ExitCodeOf(results), 0);
}

// The summary's two parts: what went wrong for stderr, what was done for
// stdout with the counts last, each line in one part only.
TEST(Summary, ProblemsApartFromTheReport) {
  // Builds a result with only a source, a status and an error, the fields the summary reads here.
  const auto result = [](const char* source, Status status, const char* error = "") {
    FileResult made;
    made.source = source;
    made.status = status;
    made.error = error;
    return made;
  };
  std::vector<FileResult> results{result("/in/signed.ods", Status::Changed),
                                  result("/in/warned.ods", Status::Unchanged),
                                  result("/in/broken.ods", Status::Failed, "damaged"),
                                  result("/in/kept.ods", Status::Skipped, "exists"),
                                  result("/in/d.ods", Status::NotDone, "disk full."),
                                  result("/in/e.ods", Status::NotDone, "disk full.")};
  results[0].isSigned = true;
  results[1].warnings = {"two core parts"};
  // The two NotDone results share one reason, so they give a single "stopped" line with a count of
  // 2. The signed file is counted under "changed", and the total is all six results.
  const SummaryText summary = Summary(results, false);
  EXPECT_EQ(summary.problems,
            "warning: /in/warned.ods: two core parts\n"
            "failed: /in/broken.ods: damaged\n"
            "stopped: disk full. 2 files were not done.\n");
  EXPECT_EQ(summary.report,
            "signature removed: /in/signed.ods\n"
            "skipped: /in/kept.ods: exists\n"
            "changed 1, 1 unchanged, 1 failed, 1 skipped, 2 not done (6 files)\n");
}

TEST(Summary, OtherKindsNameTheIncludeThatTakesThem) {
  // An empty map gives no note at all. One file gives the singular "document" and "it"; three give
  // "documents" and "them", and the --include list joins both kinds with a comma.
  EXPECT_EQ(OtherKindsText({}), "");
  EXPECT_EQ(OtherKindsText({{"odt", 1}}),
            "note: the folder scan left out 1 other document (1 .odt); add --include odt to take "
            "it too, or --include all for every kind this program reads\n");
  EXPECT_EQ(OtherKindsText({{"odt", 1}, {"docx", 2}}),
            "note: the folder scan left out 3 other documents (2 .docx, 1 .odt); add --include "
            "docx,odt to take them too, or --include all for every kind this program reads\n");
}

TEST_F(BatchTest, ManyThreadsWhenTheEngineAllowsThem) {
  // With threadSafe set, four jobs may run at once. Each of the 200 entries holds default values,
  // so the title edit changes every file.
  engine.threadSafe = true;
  QStringList sources;
  for (int i = 0; i < 200; ++i) {
    const QString path = QStringLiteral("/in/f%1.ods").arg(i);
    engine.files[path] = {};
    sources << path;
  }
  const auto results = Run(Title("T"), {.jobs = 4}, sources);
  for (size_t i = 0; i < results.size(); ++i) {
    EXPECT_EQ(results[i].source, sources[qsizetype(i)]);  // results keep the order of the files
    EXPECT_EQ(results[i].status, Status::Changed);
  }
  EXPECT_EQ(engine.saved.size(), 200);
}

// A file the parallel engine turns away goes through the whole engine after
// the others, and is counted once.
TEST_F(BatchTest, DeferredFilesGoThroughTheWholeEngine) {
  // The parallel engine holds only a.ods. b.ots and missing.ods raise "File not found" there,
  // which the deferral test accepts, so the whole engine takes them afterwards.
  FakeEngine parallel;
  parallel.threadSafe = true;
  parallel.files["/in/a.ods"] = engine.files["/in/a.ods"];
  std::vector<Job> jobs{{{"/in/a.ods", "/out/a.ods"}, Title("T")},
                        {{"/in/b.ots", "/out/b.ods"}, Title("T")},
                        {{"/in/missing.ods", "/out/missing.ods"}, Title("T")}};
  ProgressLine progress(3, false);
  const auto deferred = [](const std::exception& e) {
    return std::string(e.what()) == "File not found";
  };
  const auto results = RunBatch({engine, &parallel, deferred}, jobs, {.jobs = 2}, progress);
  EXPECT_TRUE(parallel.saved.contains("/out/a.ods"));
  EXPECT_FALSE(engine.saved.contains("/out/a.ods"));
  EXPECT_TRUE(engine.saved.contains("/out/b.ods"));  // turned away, then done by the other
  EXPECT_EQ(results[1].status, Status::Changed);
  EXPECT_EQ(results[2].status, Status::Failed);  // neither engine has it
  // The whole engine opens only the two deferred files, never a.ods, so each file gets a single
  // result.
  EXPECT_EQ(engine.log.filter("open").size(), 2);
}

}  // namespace
}  // namespace vm::cli
