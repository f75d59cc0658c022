// The built-in engine on each kind of document the command line takes,
// beside OpenDocument spreadsheets, in one run: files per second for `show`
// (open, read the properties, the history and the custom properties, close)
// and for `set --in-place` (open, set the title, save over the file, close,
// and at the end wait until every save is on disk). Each kind's rate is also
// given as a share of the .ods rate measured just before it (vs_ods; the aim
// is at least 0.8). 500 copies of each small LibreOffice-made fixture, on a
// RAM disk (/dev/shm) where there is one, so the engine's own cost shows.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <map>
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

// kFiles copies of a fixture in a new folder.
QStringList Copies(const QTemporaryDir& dir, const QString& fixture) {
  const QString source = QStringLiteral(VELLUMARK_SOURCE_DIR "/tests/data/builtin/") + fixture;
  QStringList paths;
  for (int i = 0; i < kFiles; ++i) {
    paths << dir.filePath(QStringLiteral("%1-%2").arg(i).arg(fixture));
    QFile::copy(source, paths.back());
    QFile::setPermissions(paths.back(), QFile::ReadOwner | QFile::WriteOwner);
  }
  return paths;
}

std::map<std::string, double>& OdsRates() {
  static std::map<std::string, double> rates;
  return rates;
}

void Report(benchmark::State& state, const std::string& way, const char* fixture, double seconds) {
  const double rate = seconds > 0 ? kFiles * double(state.iterations()) / seconds : 0;
  state.counters["files_per_s"] = rate;
  if (QByteArray(fixture) == "sales.ods")
    OdsRates()[way] = rate;
  else if (OdsRates().count(way))
    state.counters["vs_ods"] = rate / OdsRates()[way];
}

void Show(benchmark::State& state, const char* fixture) {
  QTemporaryDir dir(WorkRoot() + QStringLiteral("/vm-bench-XXXXXX"));
  const QStringList paths = Copies(dir, fixture);
  auto engine = engines::builtin::MakeBuiltinEngine(engines::builtin::DocumentKinds::Every);
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (const QString& path : paths) {
      auto document = engine->Open(path);
      benchmark::DoNotOptimize(document->Read());
      benchmark::DoNotOptimize(document->ReadHistory());
      benchmark::DoNotOptimize(document->ReadCustom());
      document->Close();
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  Report(state, "show", fixture, seconds);
}

void SetInPlace(benchmark::State& state, const char* fixture) {
  QTemporaryDir dir(WorkRoot() + QStringLiteral("/vm-bench-XXXXXX"));
  const QStringList paths = Copies(dir, fixture);
  auto engine = engines::builtin::MakeBuiltinEngine(engines::builtin::DocumentKinds::Every);
  double seconds = 0;
  int round = 0;
  for (auto _ : state) {
    engine::Changes changes;
    changes.title = QStringLiteral("Round %1").arg(++round);
    const auto start = std::chrono::steady_clock::now();
    for (const QString& path : paths) {
      auto document = engine->Open(path);
      document->Apply(changes);
      document->SaveAs(path, engine::SaveKind::SameKind);
      document->Close();
    }
    if (!engine->FinishSaves().empty()) state.SkipWithError("a save failed");
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  Report(state, "set", fixture, seconds);
}

// .ods first in each group: the others are measured against it.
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
