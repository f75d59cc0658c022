// The built-in engine on each kind of document the command line takes,
// beside OpenDocument spreadsheets, in one run: files per second for `show`
// (open, read the properties, the history and the custom properties, close)
// and for `set --in-place` (open, set the title, save over the file, close,
// and at the end wait until every save is on disk). Each kind's rate is also
// given as a share of the .ods rate, measured in the same rounds (vs_ods; the
// aim is at least 0.8). 500 copies of each small LibreOffice-made fixture, on a
// RAM disk (/dev/shm) where there is one, so the engine's own cost shows.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "engines/builtin/BuiltinEngine.h"

namespace {

using namespace vm;

constexpr int kFiles = 500;
const char* const kKinds[] = {"sales.ods",  "notes.odt", "notes.docx",
                              "sales.xlsx", "deck.pptx", "notes.fodt"};

QString WorkRoot() {
  return QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
}

// kFiles copies of a fixture in dir, named after it and tag.
QStringList Copies(const QTemporaryDir& dir, const QString& fixture, const QString& tag) {
  const QString source = QStringLiteral(VELLUMARK_SOURCE_DIR "/tests/data/builtin/") + fixture;
  QStringList paths;
  for (int i = 0; i < kFiles; ++i) {
    paths << dir.filePath(QStringLiteral("%1-%2-%3").arg(tag).arg(i).arg(fixture));
    QFile::copy(source, paths.back());
    QFile::setPermissions(paths.back(), QFile::ReadOwner | QFile::WriteOwner);
  }
  return paths;
}

// The time one pass over paths takes.
template <typename Pass>
double Seconds(const QStringList& paths, Pass pass) {
  const auto start = std::chrono::steady_clock::now();
  for (const QString& path : paths) pass(path);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each round passes over the .ods copies and then over the kind's, so that
// both meet the same machine: the share holds however busy it is.
void Report(benchmark::State& state, double seconds, double odsSeconds) {
  const double passes = double(state.iterations());
  state.counters["files_per_s"] = seconds > 0 ? kFiles * passes / seconds : 0;
  if (odsSeconds > 0 && seconds > 0) state.counters["vs_ods"] = odsSeconds / seconds;
}

void Show(benchmark::State& state, const char* fixture) {
  QTemporaryDir dir(WorkRoot() + QStringLiteral("/vm-bench-XXXXXX"));
  const QStringList paths = Copies(dir, fixture, QStringLiteral("kind"));
  const QStringList ods = Copies(dir, QStringLiteral("sales.ods"), QStringLiteral("ods"));
  auto engine = engines::builtin::MakeBuiltinEngine(vm::engine::KindSet::All);
  const auto show = [&](const QString& path) {
    auto document = engine->Open(path);
    benchmark::DoNotOptimize(document->Read());
    benchmark::DoNotOptimize(document->ReadHistory());
    benchmark::DoNotOptimize(document->ReadCustom());
    document->Close();
  };
  double seconds = 0, odsSeconds = 0;
  for (auto _ : state) {
    odsSeconds += Seconds(ods, show);
    seconds += Seconds(paths, show);
  }
  Report(state, seconds, odsSeconds);
}

void SetInPlace(benchmark::State& state, const char* fixture) {
  QTemporaryDir dir(WorkRoot() + QStringLiteral("/vm-bench-XXXXXX"));
  const QStringList paths = Copies(dir, fixture, QStringLiteral("kind"));
  const QStringList ods = Copies(dir, QStringLiteral("sales.ods"), QStringLiteral("ods"));
  auto engine = engines::builtin::MakeBuiltinEngine(vm::engine::KindSet::All);
  engine::Changes changes;
  const auto set = [&](const QString& path) {
    auto document = engine->Open(path);
    document->Apply(changes);
    document->SaveAs(path, engine::SaveKind::SameKind);
    document->Close();
  };
  // Until every save is on disk.
  const auto finish = [&] {
    const auto start = std::chrono::steady_clock::now();
    if (!engine->FinishSaves().empty()) state.SkipWithError("a save failed");
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  double seconds = 0, odsSeconds = 0;
  int round = 0;
  for (auto _ : state) {
    changes.title = QStringLiteral("Round %1").arg(++round);
    odsSeconds += Seconds(ods, set) + finish();
    seconds += Seconds(paths, set) + finish();
  }
  Report(state, seconds, odsSeconds);
}

const bool registered = [] {
  for (const char* kind : kKinds)
    benchmark::RegisterBenchmark((std::string("Show/") + kind).c_str(), Show, kind)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  for (const char* kind : kKinds)
    benchmark::RegisterBenchmark((std::string("SetInPlace/") + kind).c_str(), SetInPlace, kind)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
