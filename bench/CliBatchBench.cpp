// The command line over a large collection, whole process: vellumark-cli
// changing 10,000 small spreadsheets (saved into an output folder, and
// replaced in place), in one folder and in a tree of 20 folders, beside `cp`
// of the same files plus one `sync`, the least any tool must pay to write them
// durably.
//
//   CliBatchBench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>

namespace {

constexpr int kFiles = 10'000;

constexpr int kFolders = 20;

struct Collection {
  QTemporaryDir dir;
  QString sources;  // one folder
  QString tree;     // the same files over kFolders folders
};

Collection& TheCollection() {
  static Collection collection;
  if (collection.sources.isEmpty()) {
    collection.sources = collection.dir.filePath("in");
    QDir().mkpath(collection.sources);
    QFile fixture(VELLUMARK_SOURCE_DIR "/tests/data/builtin/sales.ods");
    if (!fixture.open(QIODevice::ReadOnly)) qFatal("no fixture");
    const QByteArray bytes = fixture.readAll();
    collection.tree = collection.dir.filePath("tree");
    for (int i = 0; i < kFiles; ++i) {
      const QString name = QStringLiteral("sheet%1.ods").arg(i, 5, 10, QLatin1Char('0'));
      const QString folder =
          collection.tree + QStringLiteral("/folder%1").arg(i % kFolders, 2, 10, QLatin1Char('0'));
      QDir().mkpath(folder);
      for (const QString& path : {collection.sources + '/' + name, folder + '/' + name}) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
          qFatal("cannot write");
      }
    }
  }
  return collection;
}

void Run(benchmark::State& state, const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(-1) || process.exitCode() != 0) {
    state.SkipWithError(qPrintable(program + " failed: " + process.readAllStandardError()));
  }
}

QString FreshFolder(const char* name) {
  const QString folder = TheCollection().dir.filePath(QString::fromLatin1(name));
  QDir(folder).removeRecursively();
  QDir().mkpath(folder);
  return folder;
}

// The collection in one folder, or the same files over kFolders folders.
QString Sources(bool tree) { return tree ? TheCollection().tree : TheCollection().sources; }

// Each way over a fresh output folder: the command, and cp of the same files.
void WriteFresh(benchmark::State& state, const char* folder, const QString& program,
                const std::function<QStringList(const QString& out)>& arguments) {
  for (auto _ : state) {
    state.PauseTiming();
    const QString out = FreshFolder(folder);
    state.ResumeTiming();
    Run(state, program, arguments(out));
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}

void SetToOutputFolder(benchmark::State& state, bool tree) {
  const QString sources = Sources(tree);
  WriteFresh(state, "out", VELLUMARK_CLI, [&](const QString& out) {
    return QStringList{"set",    "--engine",       "builtin", "--quiet", "--title-format",
                       "{stem}", "--add-keywords", "bench",   "-o",      out,
                       sources};
  });
}

void CopyAndSync(benchmark::State& state, bool tree) {
  const QString sources = Sources(tree);
  const char* copy = tree ? "cp -r \"$0\"/. \"$1\"/ && sync" : "cp \"$0\"/*.ods \"$1\"/ && sync";
  WriteFresh(state, "copy", "sh", [&](const QString& out) {
    return QStringList{"-c", copy, sources, out};
  });
}

void SetInPlace(benchmark::State& state, bool tree) {
  const QString sources = Sources(tree);
  int round = 0;
  for (auto _ : state) {
    // A new title each round, so every file really changes.
    Run(state, VELLUMARK_CLI,
        {"set", "--engine", "builtin", "--quiet", "--in-place", "--title",
         QStringLiteral("Round %1").arg(++round), sources});
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}

void BM_CliSetToOutputFolder(benchmark::State& state) { SetToOutputFolder(state, false); }
void BM_CliSetInPlace(benchmark::State& state) { SetInPlace(state, false); }
void BM_CopyAndSync(benchmark::State& state) { CopyAndSync(state, false); }
void BM_CopyTreeAndSync(benchmark::State& state) { CopyAndSync(state, true); }
void BM_CliSetTreeToOutputFolder(benchmark::State& state) { SetToOutputFolder(state, true); }
void BM_CliSetTreeInPlace(benchmark::State& state) { SetInPlace(state, true); }

void BM_CliShow(benchmark::State& state) {
  const QString sources = TheCollection().sources;
  for (auto _ : state)
    Run(state, "sh",
        {"-c", "\"$0\" show --json --engine builtin \"$1\" > /dev/null", VELLUMARK_CLI, sources});
  state.SetItemsProcessed(state.iterations() * kFiles);
}

BENCHMARK(BM_CopyAndSync)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_CliSetToOutputFolder)
    ->Arg(0)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_CliSetInPlace)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_CopyTreeAndSync)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_CliSetTreeToOutputFolder)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_CliSetTreeInPlace)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_CliShow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
