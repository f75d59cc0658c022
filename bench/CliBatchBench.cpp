// The command line over a large collection, whole process: vellumark-cli
// changing 10,000 small spreadsheets (saved into an output folder, and
// replaced in place), in one folder and in a tree of 20 folders, beside `cp`
// of the same files plus one `sync`, the least any tool must pay to write them
// durably. The two take turns within each repetition, each after a `sync` of
// what the other left, and `cli_to_copy` is their ratio in that one run;
// `cli_cpu_to_copy` compares the CPU each process (with its children) used.
// The undo journal lives in the bench's own folder on the same disk as the
// files (a kept file is then a second name, as in a user's home folder), and
// the settings in one of its own: never the user's.
//
//   CliBatchBench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

extern char** environ;

namespace {

constexpr int kFiles = 10'000;
constexpr int kFolders = 20;

struct Collection {
  explicit Collection(const QString& root) : dir(root + QStringLiteral("/CliBatchBench-XXXXXX")) {
    sources = dir.filePath("in");
    tree = dir.filePath("tree");
    QDir().mkpath(sources);
    QFile fixture(VELLUMARK_SOURCE_DIR "/tests/data/builtin/sales.ods");
    if (!fixture.open(QIODevice::ReadOnly)) qFatal("no fixture");
    const QByteArray bytes = fixture.readAll();
    for (int i = 0; i < kFiles; ++i) {
      const QString name = QStringLiteral("sheet%1.ods").arg(i, 5, 10, QLatin1Char('0'));
      const QString folder =
          tree + QStringLiteral("/folder%1").arg(i % kFolders, 2, 10, QLatin1Char('0'));
      QDir().mkpath(folder);
      for (const QString& path : {sources + '/' + name, folder + '/' + name}) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
          qFatal("cannot write");
      }
    }
    ::sync();
  }
  // A new empty folder for each way's output: replacing the last outputs
  // would free their inodes, a cost of the bench, not of the way.
  QString FreshFolder(const char* way) {
    const QString folder = dir.filePath(QStringLiteral("%1-%2").arg(QLatin1String(way)).arg(++made));
    QDir().mkpath(folder);
    return folder;
  }
  void RemoveOld(const QString& folder) { QDir(folder).removeRecursively(); }
  QTemporaryDir dir;
  QString sources;  // one folder
  QString tree;     // the same files over kFolders folders
  int made = 0;
};

Collection& OnDisk() {
  static Collection collection(QDir::tempPath());
  return collection;
}

Collection& OnRamDisk() {
  static Collection collection(QStringLiteral("/dev/shm"));
  return collection;
}

struct Cost {
  double seconds = 0;
  double cpu = 0;  // user and system, of the process and what it waited for
};

double CpuOf(const rusage& usage) {
  const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs the command to its end; false when it failed.
bool Run(const QStringList& command, Cost& cost) {
  std::vector<QByteArray> bytes;
  for (const QString& word : command) bytes.push_back(QFile::encodeName(word));
  std::vector<char*> argv;
  for (QByteArray& word : bytes) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid) return false;
  cost.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  cost.cpu += CpuOf(usage);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

enum Shape { kOneFolder, kTree };
enum Kind { kToOutputFolder, kInPlace };
enum Journal { kNoUndo, kUndo };

QStringList CliCommand(Collection& collection, Shape shape, Kind kind, Journal journal,
                       const QString& out, int round) {
  QStringList command{VELLUMARK_CLI, "set", "--engine", "builtin", "--quiet"};
  if (journal == kNoUndo) command << "--no-undo";
  if (kind == kInPlace)  // a new title each round, so every file really changes
    command << "--in-place" << "--title" << QStringLiteral("Round %1").arg(round);
  else
    command << "--title-format" << "{stem}" << "--add-keywords" << "bench" << "-o" << out;
  return command << (shape == kTree ? collection.tree : collection.sources);
}

QStringList CopyCommand(Collection& collection, Shape shape, const QString& out) {
  if (shape == kTree)
    return {"sh", "-c", "cp -r \"$0\"/. \"$1\"/ && sync", collection.tree, out};
  return {"sh", "-c", "cp \"$0\"/*.ods \"$1\"/ && sync", collection.sources, out};
}

double LoadAverage() {
  double load[1] = {0};
  return ::getloadavg(load, 1) == 1 ? load[0] : -1;
}

// The command and the copy of the same files, taking turns which goes first.
void Compare(benchmark::State& state, Collection& collection) {
  const auto shape = Shape(state.range(0));
  const auto kind = Kind(state.range(1));
  const auto journal = Journal(state.range(2));
  static int turn = 0;
  static int round = 0;  // across repetitions too: each round writes a new title
  Cost cli, copy;
  QStringList old;
  state.counters["load"] = LoadAverage();
  // The journal on the files' own disk.
  qputenv("XDG_STATE_HOME", collection.dir.filePath(QStringLiteral("state")).toUtf8());
  for (auto _ : state) {
    for (int i = 0; i < 2; ++i) {
      for (const QString& folder : old) collection.RemoveOld(folder);
      old.clear();
      ::sync();  // what the last way left unwritten is not the next one's cost
      const bool runCli = (i + turn) % 2 == 0;
      const QString out = collection.FreshFolder(runCli ? "cli" : "copy");
      old << out;
      const bool ok = runCli ? Run(CliCommand(collection, shape, kind, journal, out, ++round), cli)
                             : Run(CopyCommand(collection, shape, out), copy);
      if (!ok) state.SkipWithError(runCli ? "vellumark-cli failed" : "cp failed");
    }
    ++turn;
    state.SetIterationTime(cli.seconds);
  }
  for (const QString& folder : old) collection.RemoveOld(folder);
  const double files = double(kFiles) * double(state.iterations());
  state.counters["cli_to_copy"] = cli.seconds / copy.seconds;
  state.counters["cli_cpu_to_copy"] = cli.cpu / copy.cpu;
  state.counters["cli_ms"] = cli.seconds * 1e3 / double(state.iterations());
  state.counters["copy_ms"] = copy.seconds * 1e3 / double(state.iterations());
  state.counters["cli_cpu_us_per_file"] = cli.cpu / files * 1e6;
  state.counters["copy_cpu_us_per_file"] = copy.cpu / files * 1e6;
}

void BM_CliBesideCopy(benchmark::State& state) { Compare(state, OnDisk()); }
// Where the disk costs nothing, what is left is each process's own work.
void BM_CliBesideCopyOnRamDisk(benchmark::State& state) { Compare(state, OnRamDisk()); }

void BM_CliShow(benchmark::State& state) {
  Cost cost;
  for (auto _ : state)
    if (!Run({VELLUMARK_CLI, "show", "--json", "--engine", "builtin", OnDisk().sources}, cost))
      state.SkipWithError("vellumark-cli show failed");
  state.SetItemsProcessed(state.iterations() * kFiles);
}

// Shape, kind, journal.
BENCHMARK(BM_CliBesideCopy)
    ->ArgNames({"tree", "in_place", "undo"})
    ->Args({kTree, kToOutputFolder, kUndo})
    ->Args({kTree, kInPlace, kUndo})
    ->Args({kTree, kToOutputFolder, kNoUndo})
    ->Args({kTree, kInPlace, kNoUndo})
    ->Args({kOneFolder, kToOutputFolder, kUndo})
    ->Args({kOneFolder, kInPlace, kUndo})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_CliBesideCopyOnRamDisk)
    ->ArgNames({"tree", "in_place", "undo"})
    ->Args({kTree, kToOutputFolder, kUndo})
    ->Args({kTree, kInPlace, kUndo})
    ->Args({kTree, kToOutputFolder, kNoUndo})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_CliShow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  // The runs' undo journals (see Compare) and saved choices go to the
  // bench's own folders, never into the user's.
  QCoreApplication app(argc, argv);
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
