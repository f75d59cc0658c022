// What the checks that keep a save in place safe cost per file, each beside
// the plainer form it replaced, on /dev/shm where no disk hides the CPU:
// - the source's identity with a read lease beside the facts alone;
// - a save in place that carries owner, group, mode and attributes over
//   beside one that only sets the mode;
// - a save in place with the undo journal (kept link, records noted before
//   the rename) beside one without.
// Read them as ratios within one run: these machines are shared and noisy.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>

#include "save/DurableSave.h"
#include "save/FileAttributes.h"
#include "save/SaveFolder.h"
#include "save/SaveQueue.h"
#include "save/SourceIdentity.h"
#include "undo/RunJournal.h"
#include "undo/UndoStore.h"

namespace {

constexpr int kFiles = 500;

QString RamFolder() {
  return QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm")
                                                            : QDir::tempPath();
}

struct Files {
  QTemporaryDir dir{RamFolder() + QStringLiteral("/vellumark-checks-XXXXXX")};
  QStringList paths;
  Files() {
    const QByteArray bytes(4096, 'x');
    for (int i = 0; i < kFiles; ++i) {
      paths << dir.filePath(QStringLiteral("f%1.ods").arg(i));
      QFile file(paths.back());
      file.open(QIODevice::WriteOnly);
      file.write(bytes);
    }
  }
};

// Microseconds of the calling thread per file.
void CountPerFile(benchmark::State& state) {
  state.counters["us_per_file"] =
      benchmark::Counter(double(kFiles) * double(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                         benchmark::Counter::kIs1000);
}

void SourceIdentity(benchmark::State& state, bool lease) {
  Files files;
  for (auto _ : state) {
    for (const QString& path : files.paths) {
      const QByteArray local = QFile::encodeName(path);
      const int fd = ::open(local.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      struct stat st {};
      ::fstat(fd, &st);
      const vm::engine::SourceIdentity identity =
          lease ? vm::engine::SourceIdentity(local, fd, st) : vm::engine::SourceIdentity(local, st);
      ::close(fd);
      benchmark::DoNotOptimize(identity.Unchanged());
    }
  }
  CountPerFile(state);
}
void IdentityFactsOnly(benchmark::State& state) { SourceIdentity(state, false); }
void IdentityWithLease(benchmark::State& state) { SourceIdentity(state, true); }

// What a new file takes over from the one it replaces: before, its mode; now
// also owner, group and attributes, read through the old file opened anew.
void TakeOver(benchmark::State& state, bool everything) {
  Files files;
  const QString target = files.dir.filePath(QStringLiteral("new"));
  const int to = ::open(QFile::encodeName(target).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  for (auto _ : state) {
    for (const QString& path : files.paths) {
      struct stat st {};
      ::stat(QFile::encodeName(path).constData(), &st);
      if (!everything) {
        ::fchmod(to, st.st_mode & 07777);
        continue;
      }
      const int from = ::open(QFile::encodeName(path).constData(),
                              O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      vm::engine::CarryAttributes(from, st, to, st.st_mode & 07777, ::getegid());
      ::close(from);
    }
  }
  ::close(to);
  CountPerFile(state);
}
void ModeOnly(benchmark::State& state) { TakeOver(state, false); }
void EverythingCarried(benchmark::State& state) { TakeOver(state, true); }

// Every file replaced in place through the group commit, as the engine does.
void SaveInPlace(benchmark::State& state, bool journal) {
  Files files;
  QTemporaryDir stateFolder(RamFolder() + QStringLiteral("/vellumark-state-XXXXXX"));
  vm::undo::SetUndoFolderForTest(stateFolder.filePath(QStringLiteral("vellumark/undo")));
  const QByteArray bytes(4096, 'y');
  for (auto _ : state) {
    const vm::engine::SaveBatch batch;
    std::unique_ptr<vm::undo::RunJournal> run;
    if (journal) run = vm::undo::RunJournal::Begin(QStringLiteral("bench"));
    const vm::undo::JournalScope scope(run.get());
    {
      vm::engine::SaveQueue queue;
      for (const QString& path : files.paths)
        queue.Replace(path, [&](int fd) {
          benchmark::DoNotOptimize(::write(fd, bytes.constData(), size_t(bytes.size())));
        });
      queue.Finish();
    }
    if (run) run->Finish();
  }
  vm::undo::SetUndoFolderForTest({});
  CountPerFile(state);
}
void InPlaceWithoutJournal(benchmark::State& state) { SaveInPlace(state, false); }
void InPlaceWithJournal(benchmark::State& state) { SaveInPlace(state, true); }

}  // namespace

BENCHMARK(IdentityFactsOnly)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(IdentityWithLease)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(ModeOnly)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(EverythingCarried)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(InPlaceWithoutJournal)->Iterations(5)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(InPlaceWithJournal)->Iterations(5)->Repetitions(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
