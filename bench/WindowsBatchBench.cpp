// A batch through the windows beside the same batch straight through the
// engine and beside `cp -r` of the same files plus one `sync` (the least any
// tool must pay to write them durably), in the same run: 2,000 copies of a
// small spreadsheet, Title and Keywords changed. The windows add the list,
// the choices read for every file, the progress bar and text, the yields and
// "Done."; the ratio windows/engine says how much of a run that window work
// costs (1.0: nothing), and windows_to_copy what the whole run costs beside
// the copy.
// The property window is shown on the platform Qt was given (offscreen when
// there is no display), so its repaints are real. Boxes go to the scripted Ui,
// and settings to a private folder, never the user's.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <array>
#include <chrono>
#include <ctime>
#include <memory>
#include <vector>

#include "ThroughEngine.h"
#include "app/FileList.h"
#include "engines/builtin/BuiltinEngine.h"
#include "shell/Failure.h"
#include "shell/TimeZone.h"
#include "support/EngineScope.h"
#include "support/ScriptedUi.h"
#include "update/PropertyWindow.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFiles = 2'000;

struct Batch {
  explicit Batch(const QString& root)
      : dir(root + QStringLiteral("/WindowsBatchBench-XXXXXX")) {
    QDir(dir.path()).mkpath(QStringLiteral("in"));
    const QString original = QStringLiteral(VELLUMARK_SOURCE_DIR "/tests/data/builtin/sales.ods");
    for (int i = 0; i < kFiles; ++i) {
      const QString name = QStringLiteral("%1.ods").arg(i, 4, 10, QLatin1Char('0'));
      QFile::copy(original, dir.filePath(QStringLiteral("in/") + name));
      names << name;
    }
  }
  QString in(const QString& name) const { return dir.filePath(QStringLiteral("in/") + name); }
  // Every run saves into a new empty folder, as a user's batch does. Replacing
  // the last run's outputs would free their inodes, and a file system without
  // a journal then searches past recently freed inodes for every new file:
  // a cost of the bench, not of the program, and unequal between the ways.
  QString FreshOutput(const char* way) const {
    const QString folder =
        dir.filePath(QStringLiteral("%1-%2").arg(QLatin1String(way)).arg(++outputs));
    QDir().mkpath(folder);
    return QDir::toNativeSeparators(folder) + QDir::separator();
  }
  QTemporaryDir dir;
  QStringList names;
  mutable int outputs = 0;
};

// What the windows do for every file, without them: read, change Title and
// Keywords, save, close; done when every save is on disk.
void EngineBatch(const Batch& batch) {
  auto engine = vm::engines::builtin::MakeBuiltinEngine();
  const QString output = batch.FreshOutput("engine");
  for (const QString& name : batch.names)
    vm::bench::ThroughEngine(*engine, batch.in(name), output + name);
  if (!engine->FinishSaves().empty()) throw vm::Failure(QStringLiteral("a save failed"));
}

// The same files, copied and synced by the system's own tools.
void CopyBatch(const Batch& batch) {
  const QByteArray from = QFile::encodeName(batch.dir.filePath(QStringLiteral("in")));
  const QByteArray to = QFile::encodeName(batch.FreshOutput("copy"));
  const char* argv[] = {"sh", "-c", "cp -r \"$0\"/. \"$1\" && sync", from.constData(), to.constData(),
                        nullptr};
  pid_t pid = 0;
  int status = 0;
  if (::posix_spawnp(&pid, "sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0 ||
      ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw vm::Failure(QStringLiteral("the copy failed"));
}

// The same choices as a user makes them, then a click on Start.
class Windows {
 public:
  explicit Windows(const Batch& batch) : batch_(batch), window_(files_, &mainWindow_) {
    for (const QString& name : batch.names) files_.AppendFile(batch.in(name));
    window_.load();
    Choose("Option3", "Text1", QStringLiteral("Benchmark title"));
    Choose("Option15", "Text7", QStringLiteral("one, two, three"));
    window_.show();
    QApplication::processEvents();
  }
  void Run() {
    ui_->messages.clear();
    window_.findChild<QLineEdit*>(QStringLiteral("Text13"))->setText(batch_.FreshOutput("windows"));
    window_.findChild<QPushButton*>(QStringLiteral("PushButton1"))->click();
    if (ui_->messages.size() != 1 || ui_->messages.back().text != QStringLiteral("Done."))
      throw vm::Failure(QStringLiteral("the run through the windows showed a failure"));
  }

 private:
  void Choose(const char* option, const char* box, const QString& text) {
    window_.findChild<QRadioButton*>(QLatin1String(option))->setChecked(true);
    window_.findChild<QLineEdit*>(QLatin1String(box))->setText(text);
  }
  const Batch& batch_;
  vm::test::ScriptedUiScope ui_;
  vm::test::EngineScope engine_{vm::engines::builtin::MakeBuiltinEngine()};
  vm::FileList files_;
  QWidget mainWindow_;
  vm::PropertyWindow window_;
};

// A window per batch, made once for all repetitions; they go before the
// application does.
std::unique_ptr<Windows> onDisk, onRamDisk;

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void Compare(benchmark::State& state, const Batch& batch, std::unique_ptr<Windows>& windows) {
  if (!windows) windows = std::make_unique<Windows>(batch);
  std::array<double, 3> seconds{}, cpu{};  // engine, windows, copy
  static int turn = 0;  // across repetitions too
  double load = 0;
  ::getloadavg(&load, 1);
  state.counters["load"] = load;
  for (auto _ : state) {
    for (int i = 0; i < 3; ++i) {  // the order turns so no way always runs on a warm cache
      const int way = (i + turn) % 3;
      ::sync();  // what the last way left unwritten is not the next one's cost
      const Clock::time_point start = Clock::now();
      const double cpuStart = ThreadCpuSeconds();
      if (way == 0)
        EngineBatch(batch);
      else if (way == 1)
        windows->Run();
      else
        CopyBatch(batch);
      seconds[way] += Seconds(Clock::now() - start);
      cpu[way] += ThreadCpuSeconds() - cpuStart;
    }
    ++turn;
    state.SetIterationTime(seconds[1]);
  }
  const double files = static_cast<double>(kFiles) * static_cast<double>(state.iterations());
  state.counters["engine_files_per_s"] = files / seconds[0];
  state.counters["windows_files_per_s"] = files / seconds[1];
  state.counters["windows_to_engine"] = seconds[0] / seconds[1];
  state.counters["windows_to_copy"] = seconds[1] / seconds[2];
  state.counters["engine_to_copy"] = seconds[0] / seconds[2];
  // The window thread's own CPU per file, which the windows add to.
  state.counters["engine_thread_us_per_file"] = cpu[0] / files * 1e6;
  state.counters["windows_thread_us_per_file"] = cpu[1] / files * 1e6;
}

void SmallFilesThroughTheWindows(benchmark::State& state) {
  static const Batch batch(QDir::tempPath());
  Compare(state, batch, onDisk);
}

// Where the disk costs nothing, what is left is the work of each way.
void SmallFilesThroughTheWindowsOnRamDisk(benchmark::State& state) {
  static const Batch batch(QStringLiteral("/dev/shm"));
  Compare(state, batch, onRamDisk);
}

BENCHMARK(SmallFilesThroughTheWindows)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(SmallFilesThroughTheWindowsOnRamDisk)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  vm::ReadTimeZoneOnce();  // as the program does
  QTemporaryDir configHome;  // the run saves its choices: never into the user's settings
  qputenv("XDG_CONFIG_HOME", configHome.path().toUtf8());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  onDisk.reset();
  onRamDisk.reset();
  benchmark::Shutdown();
  return 0;
}
