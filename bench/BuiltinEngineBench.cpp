// The built-in engine's throughput beside its floor, in the same run: files per
// second through the windows' office objects over the engine (open, read the four properties, set
// them, save, close) against a plain copy of the same files that is flushed to disk and renamed
// into place as the engine's saves are. Small: 1,000 copies of a real 18 KB spreadsheet; large: 20
// spreadsheets of about 2 MB. Also the peak memory a batch adds, for many files and for large ones.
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
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "office/builtin/BuiltinEngine.h"
#include "office/builtin/DurableReplace.h"
#include "shell/Failure.h"
#include "update/EngineBridge.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace vm::office;

QString SmallSpreadsheet() {
  const auto here = std::filesystem::path(__FILE__).parent_path();
  return QString::fromStdString(
      (here / "../tests/data/builtin/sales.ods").lexically_normal().string());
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

// Input files and the two output folders of one benchmark.
struct Batch {
  Batch(const QString& original, int count) {
    QDir(dir.path()).mkpath(QStringLiteral("in"));
    QDir(dir.path()).mkpath(QStringLiteral("engine"));
    QDir(dir.path()).mkpath(QStringLiteral("copy"));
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

// One file the way the batch run drives the bridge.
void ThroughEngine(OfficeBridge& bridge, const QString& source, const QString& target) {
  auto manager = bridge.CreateServiceManager();
  auto desktop = manager->createDesktop();
  auto document = desktop->loadComponentFromURL(QUrl::fromLocalFile(source).toString(),
                                                QStringLiteral("_blank"), 0, {});
  auto dispatcher = manager->createDispatchHelper();
  auto frame = document->getCurrentController()->getFrame();
  auto info = document->getDocumentInfo();
  PropertyValues properties(18);
  properties[0] = PropertyValue{QStringLiteral("Properties.UseUserData"), true};
  properties[2] =
      PropertyValue{QStringLiteral("Properties.Title"), QStringLiteral("Benchmark title")};
  properties[3] = PropertyValue{QStringLiteral("Properties.Subject"),
                                info->getPropertyValue(QStringLiteral("Subject"))};
  properties[4] =
      PropertyValue{QStringLiteral("Properties.KeyWords"), QStringLiteral("one, two, three")};
  properties[5] = PropertyValue{QStringLiteral("Properties.Description"),
                                info->getPropertyValue(QStringLiteral("Description"))};
  dispatcher->executeDispatch(frame, QStringLiteral(".uno:SetDocumentProperties"), {}, 0,
                              properties);
  dispatcher->executeDispatch(
      frame, QStringLiteral(".uno:SaveAs"), {}, 0,
      {PropertyValue{QStringLiteral("URL"), QUrl::fromLocalFile(target).toString()},
       PropertyValue{QStringLiteral("FilterName"), QStringLiteral("calc8")}});
  document->close(true);
}

// The floor: read the file, write it beside the target, flush, rename.
void PlainCopy(const QString& source, const QString& target) {
  builtin::ReplaceDurably(target, [&](int fd) {
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    char buffer[64 * 1024];
    ssize_t got = 0;
    while ((got = ::read(in, buffer, sizeof buffer)) > 0)
      if (::write(fd, buffer, static_cast<size_t>(got)) != got) got = -1;
    ::close(in);
    if (got < 0) throw vm::Failure(QStringLiteral("copy failed"));
  });
}

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// Engine and floor over the same files, taking turns in which goes first.
void Throughput(benchmark::State& state, const Batch& batch) {
  auto engine = MakeBuiltinEngine();
  auto bridge = MakeEngineBridge([&]() -> vm::engine::Engine& { return *engine; });
  double engineSeconds = 0;
  double copySeconds = 0;
  bool engineFirst = true;
  for (auto _ : state) {
    double thisEngine = 0;
    for (int pass = 0; pass < 2; ++pass) {
      const bool engine = (pass == 0) == engineFirst;
      const Clock::time_point start = Clock::now();
      for (const QString& name : batch.names) {
        if (engine)
          ThroughEngine(*bridge, batch.in(name), batch.out("engine", name));
        else
          PlainCopy(batch.in(name), batch.out("copy", name));
      }
      const double seconds = Seconds(Clock::now() - start);
      (engine ? thisEngine : copySeconds) += seconds;
    }
    engineFirst = !engineFirst;
    engineSeconds += thisEngine;
    state.SetIterationTime(thisEngine);
  }
  const double files =
      static_cast<double>(batch.names.size()) * static_cast<double>(state.iterations());
  state.counters["engine_files_per_s"] = files / engineSeconds;
  state.counters["copy_files_per_s"] = files / copySeconds;
  state.counters["engine_to_copy"] = copySeconds / engineSeconds;
  state.counters["MB_per_file"] = static_cast<double>(batch.bytes) / batch.names.size() / 1e6;
}

void SmallFiles(benchmark::State& state) {
  static const Batch batch(SmallSpreadsheet(), 1000);
  Throughput(state, batch);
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

void LargeFiles(benchmark::State& state) {
  static const Batch batch(LargeOriginal(), 20);
  Throughput(state, batch);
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
  auto engine = MakeBuiltinEngine();
  auto bridge = MakeEngineBridge([&]() -> vm::engine::Engine& { return *engine; });
  std::ofstream("/proc/self/clear_refs") << "5";
  const long before = StatusKiB("VmRSS:");
  for (int i = 0; i < files; ++i) {
    const QString& name = batch.names.at(i % batch.names.size());
    ThroughEngine(*bridge, batch.in(name), batch.out("engine", name));
  }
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

BENCHMARK(SmallFiles)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(LargeFiles)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(PeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
