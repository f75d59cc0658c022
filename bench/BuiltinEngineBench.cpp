// The built-in engine's throughput beside its floors, in the same run: files
// per second through the engine (open, read the four properties, set them,
// save, close, and at the end wait until every save is on disk) against plain
// copies of the same files written beside the target and renamed into place:
// - flushed one after another, as a save that waits for its own flush;
// - flushed by 8 writers at once, which lets the file system commit them
//   together (the group-commit floor);
// - not flushed at all (what the disk can do without durability).
// Small: 1,000 copies of a real 18 KB spreadsheet; large: 20 spreadsheets of
// about 2 MB; each on the build's temporary folder and on a RAM disk
// (/dev/shm), where the engine's CPU cost shows. Also the peak memory a batch
// adds, for many files and for large ones.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUrl>
#include <array>
#include <atomic>
#include <chrono>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ThroughEngine.h"
#include "engines/builtin/BuiltinEngine.h"
#include "save/DurableSave.h"
#include "shell/Failure.h"
#include "shell/TimeZone.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace vm::engines;
using namespace vm::engines::builtin;

QString SmallSpreadsheet() {
  return QStringLiteral(VELLUMARK_SOURCE_DIR "/tests/data/builtin/sales.ods");
}

// The real spreadsheet with its content.xml replaced by a table of random
// numbers big enough for a package of about 2 MB.
void MakeLargeSpreadsheet(const QString& from, const QString& to) {
  QByteArray content =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
      "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.3\">"
      "<office:body><office:spreadsheet><table:table table:name=\"Data\">";
  QRandomGenerator random(2024);
  for (int row = 0; row < 50000; ++row) {
    content += "<table:table-row>";
    for (int column = 0; column < 5; ++column) {
      const QByteArray value = QByteArray::number(random.bounded(1000000) / 100.0, 'f', 2);
      content += "<table:table-cell office:value-type=\"float\" office:value=\"" + value +
                 "\"><text:p>" + value + "</text:p></table:table-cell>";
    }
    content += "</table:table-row>";
  }
  content += "</table:table></office:spreadsheet></office:body></office:document-content>";

  int error = 0;
  zip_t* source = zip_open(QFile::encodeName(from).constData(), ZIP_RDONLY, &error);
  zip_t* out = zip_open(QFile::encodeName(to).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!source || !out) throw std::runtime_error("cannot make the large spreadsheet");
  for (zip_int64_t i = 0; i < zip_get_num_entries(source, 0); ++i) {
    const char* name = zip_get_name(source, static_cast<zip_uint64_t>(i), 0);
    zip_source_t* data = qstrcmp(name, "content.xml") == 0
                             ? zip_source_buffer(out, content.constData(),
                                                 static_cast<zip_uint64_t>(content.size()), 0)
                             : zip_source_zip(out, source, static_cast<zip_uint64_t>(i), 0, 0, -1);
    const zip_int64_t added = zip_file_add(out, name, data, ZIP_FL_ENC_UTF_8);
    zip_stat_t stat;
    zip_stat_index(source, static_cast<zip_uint64_t>(i), 0, &stat);
    if (stat.comp_method == ZIP_CM_STORE)
      zip_set_file_compression(out, static_cast<zip_uint64_t>(added), ZIP_CM_STORE, 0);
  }
  if (zip_close(out) != 0) throw std::runtime_error("cannot write the large spreadsheet");
  zip_discard(source);
}

// Input files and the output folders of one benchmark, in a temporary folder
// under root (the system's temporary folder when empty).
struct Batch {
  Batch(const QString& original, int count, const QString& root = {})
      : dir(root.isEmpty() ? QDir::tempPath() + QStringLiteral("/vellumark-bench-XXXXXX")
                           : root + QStringLiteral("/vellumark-bench-XXXXXX")) {
    for (const char* folder : {"in", "engine", "serial", "group", "unflushed"})
      QDir(dir.path()).mkpath(QString::fromLatin1(folder));
    for (int i = 0; i < count; ++i) {
      const QString name = QStringLiteral("%1.ods").arg(i, 4, 10, QLatin1Char('0'));
      QFile::copy(original, dir.filePath(QStringLiteral("in/") + name));
      names << name;
    }
    bytes = QFileInfo(original).size() * count;
  }
  QString in(const QString& name) const { return dir.filePath(QStringLiteral("in/") + name); }
  QString out(const char* folder, const QString& name) const {
    return dir.filePath(QString::fromLatin1(folder) + QLatin1Char('/') + name);
  }
  QTemporaryDir dir;
  QStringList names;
  qint64 bytes = 0;
};

using vm::bench::ThroughEngine;

// The whole batch through the engine, done when every save is on disk.
void EngineBatch(const Batch& batch) {
  auto engine = vm::engines::builtin::MakeBuiltinEngine();
  for (const QString& name : batch.names)
    ThroughEngine(*engine, batch.in(name), batch.out("engine", name));
  if (!engine->FinishSaves().empty()) throw vm::Failure(QStringLiteral("a save failed"));
}

void CopyInto(int fd, const QString& source) {
  const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
  char buffer[64 * 1024];
  ssize_t got = 0;
  while ((got = ::read(in, buffer, sizeof buffer)) > 0)
    if (::write(fd, buffer, static_cast<size_t>(got)) != got) got = -1;
  ::close(in);
  if (got < 0) throw vm::Failure(QStringLiteral("copy failed"));
}

// The floor: read the file, write it beside the target, flush, rename, flush
// the folder.
void FlushedCopy(const QString& source, const QString& target) {
  vm::engine::ReplaceDurably(target, [&](int fd) { CopyInto(fd, source); });
}

void SerialCopies(const Batch& batch) {
  for (const QString& name : batch.names) FlushedCopy(batch.in(name), batch.out("serial", name));
}

// Eight writers at once, each flushing its own files.
void GroupCopies(const Batch& batch) {
  std::atomic<qsizetype> next{0};
  std::vector<std::thread> writers;
  for (int i = 0; i < 8; ++i)
    writers.emplace_back([&] {
      for (qsizetype at = next++; at < batch.names.size(); at = next++)
        FlushedCopy(batch.in(batch.names[at]), batch.out("group", batch.names[at]));
    });
  for (std::thread& writer : writers) writer.join();
}

// Written beside the target and renamed, never flushed.
void UnflushedCopies(const Batch& batch) {
  for (const QString& name : batch.names) {
    const QByteArray target = QFile::encodeName(batch.out("unflushed", name));
    const QByteArray temporary = target + ".tmp";
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    CopyInto(fd, batch.in(name));
    ::close(fd);
    ::rename(temporary.constData(), target.constData());
  }
}

void SyncFileSystem(const Batch& batch) {
  const int fd = ::open(QFile::encodeName(batch.dir.path()).constData(),
                        O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw vm::Failure(QStringLiteral("cannot open the batch folder"));
  ::syncfs(fd);
  ::close(fd);
}

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// The engine and the three floors over the same files, the order turning
// from one repetition to the next so that none always runs on a warm cache.
void Throughput(benchmark::State& state, const Batch& batch) {
  static int turn = 0;
  struct Way {
    const char* name;
    void (*run)(const Batch&);
    double seconds = 0;
  };
  std::array<Way, 4> ways = {Way{"engine", EngineBatch}, Way{"serial", SerialCopies},
                             Way{"group", GroupCopies}, Way{"unflushed", UnflushedCopies}};
  for (auto _ : state) {
    for (std::size_t i = 0; i < ways.size(); ++i) {
      Way& way = ways[(i + static_cast<std::size_t>(turn)) % ways.size()];
      const Clock::time_point start = Clock::now();
      way.run(batch);
      way.seconds += Seconds(Clock::now() - start);
      // What a way leaves unwritten (the unflushed copy all of it) is written
      // now, untimed, not during the way that comes next.
      SyncFileSystem(batch);
    }
    ++turn;
    state.SetIterationTime(ways[0].seconds);
  }
  const double files =
      static_cast<double>(batch.names.size()) * static_cast<double>(state.iterations());
  for (const Way& way : ways)
    state.counters[std::string(way.name) + "_files_per_s"] = files / way.seconds;
  state.counters["engine_to_serial"] = ways[1].seconds / ways[0].seconds;
  state.counters["engine_to_group"] = ways[2].seconds / ways[0].seconds;
  state.counters["engine_to_unflushed"] = ways[3].seconds / ways[0].seconds;
  state.counters["MB_per_file"] = static_cast<double>(batch.bytes) / batch.names.size() / 1e6;
}

const QString& LargeOriginal() {
  static QTemporaryDir dir;
  static const QString path = [] {
    const QString file = dir.filePath(QStringLiteral("large.ods"));
    MakeLargeSpreadsheet(SmallSpreadsheet(), file);
    return file;
  }();
  return path;
}

const QString kRamDisk = QStringLiteral("/dev/shm");

void SmallFiles(benchmark::State& state) {
  static const Batch batch(SmallSpreadsheet(), 1000);
  Throughput(state, batch);
}

void LargeFiles(benchmark::State& state) {
  static const Batch batch(LargeOriginal(), 20);
  Throughput(state, batch);
}

void SmallFilesOnRamDisk(benchmark::State& state) {
  static const Batch batch(SmallSpreadsheet(), 1000, kRamDisk);
  Throughput(state, batch);
}

void LargeFilesOnRamDisk(benchmark::State& state) {
  static const Batch batch(LargeOriginal(), 20, kRamDisk);
  Throughput(state, batch);
}

// The engine alone on the RAM disk: wall time and the CPU time of the thread
// that drives it, per file. Steadier than the ratios for comparing one build
// with another; the ratios stay the measure.
void EngineCostOnRamDisk(benchmark::State& state) {
  static const Batch batch(SmallSpreadsheet(), 1000, kRamDisk);
  double wall = 0;
  double cpu = 0;
  for (auto _ : state) {
    timespec cpuStart{}, cpuEnd{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpuStart);
    const Clock::time_point start = Clock::now();
    EngineBatch(batch);
    const double seconds = Seconds(Clock::now() - start);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpuEnd);
    wall += seconds;
    cpu += double(cpuEnd.tv_sec - cpuStart.tv_sec) + double(cpuEnd.tv_nsec - cpuStart.tv_nsec) / 1e9;
    state.SetIterationTime(seconds);
  }
  const double files =
      static_cast<double>(batch.names.size()) * static_cast<double>(state.iterations());
  state.counters["wall_us_per_file"] = wall / files * 1e6;
  state.counters["caller_cpu_us_per_file"] = cpu / files * 1e6;
}

// Resident and peak resident memory in KiB, from /proc.
long StatusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
  return -1;
}

// What a batch adds to the peak resident memory (the peak is reset first).
long PeakGrowthKiB(const Batch& batch, int files) {
  auto engine = vm::engines::builtin::MakeBuiltinEngine();
  std::ofstream("/proc/self/clear_refs") << "5";
  const long before = StatusKiB("VmRSS:");
  for (int i = 0; i < files; ++i) {
    const QString& name = batch.names.at(i % batch.names.size());
    ThroughEngine(*engine, batch.in(name), batch.out("engine", name));
  }
  engine->FinishSaves();
  return StatusKiB("VmHWM:") - before;
}

void PeakMemory(benchmark::State& state) {
  static const Batch small(SmallSpreadsheet(), 100);
  static const Batch large(LargeOriginal(), 5);
  long hundredSmall = 0, thousandSmall = 0, twentyLarge = 0;
  for (auto _ : state) {
    hundredSmall = PeakGrowthKiB(small, 100);
    thousandSmall = PeakGrowthKiB(small, 1000);
    twentyLarge = PeakGrowthKiB(large, 20);
  }
  state.counters["peak_growth_KiB_100_small"] = static_cast<double>(hundredSmall);
  state.counters["peak_growth_KiB_1000_small"] = static_cast<double>(thousandSmall);
  state.counters["peak_growth_KiB_20_large"] = static_cast<double>(twentyLarge);
}

#define THROUGHPUT(name) \
  BENCHMARK(name)->Iterations(1)->Repetitions(5)->UseManualTime()->Unit(benchmark::kMillisecond)
THROUGHPUT(SmallFiles);
THROUGHPUT(LargeFiles);
THROUGHPUT(SmallFilesOnRamDisk);
THROUGHPUT(LargeFilesOnRamDisk);
BENCHMARK(EngineCostOnRamDisk)->Iterations(5)->Repetitions(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(PeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  vm::ReadTimeZoneOnce();  // as the program does, before any thread starts
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
