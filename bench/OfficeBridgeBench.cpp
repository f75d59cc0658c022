// What the office bridge costs per file, beside the office's own load and save
// of the same file in the same run; the office's start-up; and whether memory
// stays flat over a long batch. Reads corpus files in place.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "engines/EngineChoice.h"
#include "engines/office/UnoEngine.h"
#include "shell/Ui.h"
#include "shell/Yield.h"
#include "update/BatchRun.h"
#include "plan/FileChanges.h"

namespace {

using Clock = std::chrono::steady_clock;

// The run's closing "Done." must not wait for a person.
class SilentUi final : public vm::Ui {
 public:
  vm::Answer ShowMessage(QWidget*, const QString& text, const QString&, vm::Buttons,
                         vm::Icon) override {
    if (text != QLatin1String("Done.")) ++failures;
    return vm::Answer::Ok;
  }
  QStringList OpenFiles(QWidget*, const vm::OpenFilesRequest&) override { return {}; }
  QString PickFolder(QWidget*, const QString&, const QString&) override { return {}; }
  bool OpenWithDesktop(const QUrl&) override { return false; }
  int failures = 0;
};

class Files final : public vm::FileSource {
 public:
  int FileCount() const override { return static_cast<int>(paths.size()); }
  QString FileAt(int position) const override { return paths.at(position - 1); }
  std::uint64_t Revision() const override { return 0; }  // the list never changes
  QStringList paths;
};

struct Choices final : vm::PropertyChoices {
  bool UseFileNameAsTitle() const override { return true; }
  bool ChangeTo(vm::Property property) const override { return property != vm::Property::Comments; }
  QString Text(vm::Property) const override { return QStringLiteral("Benchmark, value"); }
  QString OutputFolder() const override { return folder; }
  QString folder;
};

struct NoDisplay final : vm::ProgressDisplay {
  void SetProgressValue(double) override {}
  void SetProgressText(const QString&) override {}
  void SetHourglass(bool) override {}
};

// The shared corpus beside the source tree, or where VELLUMARK_CORPUS says.
QString CorpusFile(const char* relative) {
  QString corpus = qEnvironmentVariable("VELLUMARK_CORPUS");
  if (corpus.isEmpty())
    corpus =
        QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../../shared/corpus");
  const QString path = corpus + QLatin1Char('/') + QString::fromUtf8(relative);
  return QFileInfo(path).isFile() ? path : QString();
}

SilentUi* silentUi = nullptr;

// The office engine, installed as the one the windows' run uses.
vm::engines::office::UnoEngine& Bridge() {
  static vm::engines::office::UnoEngine* engine = [] {
    vm::engines::office::UnoOptions options;
    options.pauseAfterSaveSeconds = 0;
    auto owned = std::make_unique<vm::engines::office::UnoEngine>(options);
    auto* raw = owned.get();
    vm::engines::SetCurrentEngine(std::move(owned));
    return raw;
  }();
  return *engine;
}

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

double Median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  const std::size_t n = samples.size();
  return n == 0 ? 0 : n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
}

long Kilobytes(const QString& statusFile, const char* field) {
  QFile status(statusFile);
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(field))
      return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLong();
  return -1;
}

// One file through the whole bridge (as the run does it) and through the
// office's own calls, alternately, so both see the same machine.
void BM_PerFile(benchmark::State& state, const char* relative) {
  const QString original = CorpusFile(relative);
  if (original.isEmpty()) {
    state.SkipWithError("corpus file not found");
    return;
  }
  // A copy of our own: the office puts a lock file beside what it opens, and
  // someone else's office may have the shared file open.
  QTemporaryDir in, out;
  const QString source = in.path() + QLatin1Char('/') + QFileInfo(original).fileName();
  QFile::copy(original, source);
  Files files;
  files.paths << source;
  Choices choices;
  choices.folder = out.path() + QLatin1Char('/');
  NoDisplay display;
  bool busy = false;
  Bridge().Start();  // the start-up is measured on its own
  std::vector<double> office, bridge;
  for (auto _ : state) {
    const auto start = Clock::now();
    try {
      Bridge().DirectLoadAndStore(source, out.path() + QStringLiteral("/direct.ods"));
    } catch (const std::exception&) {
      ++silentUi->failures;
    }
    const auto middle = Clock::now();
    vm::RunBatch(busy, files, choices, display, nullptr);
    const auto end = Clock::now();
    office.push_back(Seconds(middle - start));
    bridge.push_back(Seconds(end - middle));
    state.SetIterationTime(bridge.back());
  }
  const double officeMedian = Median(office), bridgeMedian = Median(bridge);
  state.counters["office_ms"] = officeMedian * 1000;
  state.counters["bridge_ms"] = bridgeMedian * 1000;
  state.counters["added_pct"] = (bridgeMedian / officeMedian - 1) * 100;
  state.counters["files_per_s"] = 1 / bridgeMedian;
  state.counters["failures"] = silentUi->failures;
}
BENCHMARK_CAPTURE(BM_PerFile, small_45k, "real/lo252-issue4528.ods")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);
BENCHMARK_CAPTURE(BM_PerFile, large_1_2mb, "real/symphony30-large-1.2mb.ods")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// What the run asks of an open document beyond the office's own load and
// save: reading what the plan needs and applying its changes, each a round
// trip to the office.
void BM_CallsOnAnOpenDocument(benchmark::State& state) {
  const QString original = CorpusFile("real/lo252-issue4528.ods");
  if (original.isEmpty()) {
    state.SkipWithError("corpus file not found");
    return;
  }
  QTemporaryDir in;
  const QString source = in.path() + QStringLiteral("/calls.ods");
  QFile::copy(original, source);
  const std::unique_ptr<vm::engine::Document> document = Bridge().Open(source);
  vm::plan::Edits edits;
  edits.subject.text = QStringLiteral("Measured");
  for (auto _ : state) {
    const vm::plan::Current current = vm::plan::CurrentOf(*document, edits, source);
    const auto changes = vm::plan::ChangesFor(edits, source, current);
    document->Apply(vm::plan::ToEngineChanges(changes));
  }
  document->Close();
}
BENCHMARK(BM_CallsOnAnOpenDocument)->Unit(benchmark::kMillisecond)->Iterations(200);

// Starting the office and connecting to it, with its profile in place.
void BM_OfficeStartUp(benchmark::State& state) {
  vm::engines::office::UnoOptions options;
  options.pauseAfterSaveSeconds = 0;
  {
    vm::engines::office::UnoEngine warm(options);  // sets up the profile once
    warm.Start();
  }
  std::vector<double> samples;
  for (auto _ : state) {
    vm::engines::office::UnoEngine bridge(options);
    const auto start = Clock::now();
    bridge.Start();
    samples.push_back(Seconds(Clock::now() - start));
    state.SetIterationTime(samples.back());
    state.PauseTiming();
    bridge.Shutdown();
    state.ResumeTiming();
  }
  state.counters["median_ms"] = Median(samples) * 1000;
}
BENCHMARK(BM_OfficeStartUp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

// 500 files in one run: this program's peak memory and the office's must not
// grow with the count.
void BM_FiveHundredFiles(benchmark::State& state) {
  const QString source = CorpusFile("real/lo252-issue4528.ods");
  if (source.isEmpty()) {
    state.SkipWithError("corpus file not found");
    return;
  }
  QTemporaryDir in, out;
  Files files;
  for (int i = 0; i < 500; ++i) {
    const QString copy = in.path() + QStringLiteral("/file%1.ods").arg(i, 3, 10, QLatin1Char('0'));
    QFile::copy(source, copy);
    files.paths << copy;
  }
  Choices choices;
  choices.folder = out.path() + QLatin1Char('/');
  NoDisplay display;
  bool busy = false;
  std::map<int, std::pair<long, long>> memory;  // files done -> (our peak, office's resident)
  int yields = 0;
  vm::SetYieldHook([&] {
    // Five yields per file; sample after the 10th, 100th and 500th file.
    if (++yields % 5 != 0) return;
    const int done = yields / 5;
    if (done == 10 || done == 100 || done == 500) {
      memory[done] = {
          Kilobytes(QStringLiteral("/proc/self/status"), "VmHWM:"),
          Kilobytes(QStringLiteral("/proc/%1/status").arg(Bridge().OfficeProcessId()), "VmRSS:")};
    }
  });
  for (auto _ : state) vm::RunBatch(busy, files, choices, display, nullptr);
  vm::SetYieldHook({});
  for (const auto& [done, kb] : memory) {
    state.counters["self_peak_kb_" + std::to_string(done)] = kb.first;
    state.counters["office_rss_kb_" + std::to_string(done)] = kb.second;
  }
  state.counters["failures"] = silentUi->failures;
}
BENCHMARK(BM_FiveHundredFiles)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  auto ui = std::make_unique<SilentUi>();
  silentUi = ui.get();
  vm::SetUi(std::move(ui));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Bridge().Shutdown();
  return 0;
}
