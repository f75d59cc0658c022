// The undo journal and the preview over 2,000 small spreadsheets, ratios
// within one run:
//   RunWithJournal / RunWithoutJournal   the journal's cost on a run (≤ 1.10)
//   UndoOfTheRun / RunWithJournal        undo against the run it takes back (≤ 1)
//   PreviewFillsIn / CliShow             the preview's table against `show` (≤ 2)
//   PreviewWindowLoads                   longest_stall_ms: the longest the
//                                        window's event loop waits while the
//                                        table is planned and read (≤ 100)
// Every run replaces 2,000 existing outputs, so the journal keeps every file.
// A run without a journal frees the files it replaces; a run with one keeps
// them and frees an older run's instead when it prunes. The journal keeps one
// run here, so that every timed run prunes one, as every run does once the
// kept runs reach their number: both runs free as much.
//
//   UndoPreviewBench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//                    --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>

#include "engines/builtin/BuiltinEngine.h"
#include "shell/Settings.h"
#include "shell/SettingsKeys.h"
#include "undo/RunJournal.h"
#include "undo/UndoRun.h"
#include "undo/UndoStore.h"
#include "update/PreviewModel.h"
#include "update/PreviewPlan.h"
#include "update/PreviewWindow.h"

namespace {

constexpr int kFiles = 2'000;

struct Collection : vm::FileSource {
  QTemporaryDir dir;
  QStringList sources;
  QString out;
  int FileCount() const override { return int(sources.size()); }
  QString FileAt(int position) const override { return sources.at(position - 1); }
  std::uint64_t Revision() const override { return 1; }
};

Collection& TheCollection() {
  static Collection collection;
  if (collection.sources.isEmpty()) {
    QFile fixture(VELLUMARK_SOURCE_DIR "/tests/data/builtin/sales.ods");
    if (!fixture.open(QIODevice::ReadOnly)) qFatal("no fixture");
    const QByteArray bytes = fixture.readAll();
    QDir().mkpath(collection.dir.filePath("in"));
    collection.out = collection.dir.filePath("out");
    QDir().mkpath(collection.out);
    for (int i = 0; i < kFiles; ++i) {
      const QString name = QStringLiteral("sheet%1.ods").arg(i, 4, 10, QLatin1Char('0'));
      for (const QString& path :
           {collection.dir.filePath("in/" + name), collection.out + '/' + name}) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
          qFatal("cannot write");
      }
      collection.sources << collection.dir.filePath("in/" + name);
    }
    vm::undo::SetUndoFolderForTest(collection.dir.filePath("undo"));
  }
  return collection;
}

// What a run of set or of the windows does to each file.
void ChangeAll(int round) {
  Collection& c = TheCollection();
  const auto engine = vm::engines::builtin::MakeBuiltinEngine();
  for (const QString& source : c.sources) {
    const QString target = c.out + '/' + QFileInfo(source).fileName();
    const auto document = engine->Open(source);
    vm::engine::Changes changes;
    changes.title = QStringLiteral("Round %1").arg(round);
    document->Apply(changes);
    document->SaveAs(target);
    document->Close();
  }
  engine->FinishSaves();
}

QString JournaledRun(int round) {
  auto journal = vm::undo::RunJournal::Begin(QStringLiteral("bench"));
  {
    const vm::undo::JournalScope scope(journal.get());
    ChangeAll(round);
  }
  journal->Finish();
  return journal->runId();
}

void RunWithoutJournal(benchmark::State& state) {
  int round = 0;
  for (auto _ : state) ChangeAll(++round);
}

void RunWithJournal(benchmark::State& state) {
  int round = 0;
  for (auto _ : state) JournaledRun(++round);
}

void UndoOfTheRun(benchmark::State& state) {
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const QString runId = JournaledRun(++round);
    state.ResumeTiming();
    const vm::undo::UndoReport report = vm::undo::UndoRun(runId);
    if (report.restored != kFiles) state.SkipWithError("not every file was put back");
  }
}

void PreviewFillsIn(benchmark::State& state) {
  Collection& c = TheCollection();
  vm::preview::Choices choices;
  choices.edits.title.text = QStringLiteral("New title");
  choices.outputFolder = c.out + '/';
  for (auto _ : state) {
    vm::preview::PreviewModel model;
    model.Load(vm::preview::Listing(c), choices,
               [] { return vm::engines::builtin::MakeBuiltinEngine(); });
    while (model.ReadCount() < kFiles)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
  }
}

// The longest gap between two turns of the event loop, from the click that
// plans the table to the last row read, with the window on screen.
void PreviewWindowLoads(benchmark::State& state) {
  Collection& c = TheCollection();
  vm::preview::Choices choices;
  choices.edits.title.text = QStringLiteral("New title");
  choices.outputFolder = c.out + '/';
  double longest = 0;
  for (auto _ : state) {
    vm::preview::PreviewWindow window(nullptr, [](const vm::preview::Choices&) {});
    window.resize(1200, 700);
    QElapsedTimer clock;
    qint64 lastTurn = 0, stall = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
      const qint64 now = clock.nsecsElapsed();
      stall = std::max(stall, now - lastTurn);
      lastTurn = now;
    });
    clock.start();
    probe.start();
    // The click: the probe's next turn comes after the planning and showing.
    QTimer::singleShot(0, [&] {
      window.Show(c, choices,
                  [] { return vm::engines::builtin::MakeBuiltinEngine(); });
    });
    while (window.model().ReadCount() < kFiles || window.model().rowCount() < kFiles)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    probe.stop();
    longest = std::max(longest, double(stall) / 1e6);
  }
  state.counters["longest_stall_ms"] = longest;
}

void CliShow(benchmark::State& state) {
  Collection& c = TheCollection();
  for (auto _ : state) {
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(VELLUMARK_CLI, {"show", "--engine", "builtin", c.dir.filePath("in")});
    if (!process.waitForFinished(-1) || process.exitCode() != 0) state.SkipWithError("show failed");
  }
}

BENCHMARK(RunWithoutJournal)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RunWithJournal)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(UndoOfTheRun)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PreviewFillsIn)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PreviewWindowLoads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CliShow)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // The preview window is drawn off screen unless a display is chosen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Settings of its own, not the user's.
  QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  vm::WriteSetting(vm::SettingsKey::kUndoRuns.key, QStringLiteral("1"));
  TheCollection();  // before any journal: it also sets where journals go
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
