// How fast "Add All Calc File(s) In Folder" takes in a large tree, beside
// `find DIR -name '*.ods'` on the same tree. The tree: 10,110 folders four
// levels deep and 100,000 files (eight spreadsheets, one lock file and one text
// file in each folder of the two deepest levels).
//
//   FolderScanBench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTreeView>
#include <algorithm>

#include "app/FileList.h"
#include "gather/AddFolder.h"
#include "shell/Yield.h"

namespace {

struct Tree {
  QString root;
  int folders = 0;
  int files = 0;
};

Tree& TheTree() {
  static Tree tree;
  return tree;
}

void MakeFolder(const QByteArray& path) {
  if (::mkdir(path.constData(), 0755) != 0) qFatal("cannot make %s", path.constData());
  ++TheTree().folders;
}

void MakeFiles(const QByteArray& folder) {
  static const char* const kNames[] = {"~lock.ods", "notes.txt", "a.ods", "b.ods", "c.ods",
                                       "d.ods",     "e.ods",     "f.ods", "g.ods", "h.ods"};
  for (const char* name : kNames) {
    const int fd = ::open((folder + '/' + name).constData(), O_CREAT | O_WRONLY, 0644);
    if (fd < 0) qFatal("cannot make a file in %s", folder.constData());
    ::close(fd);
    ++TheTree().files;
  }
}

void BuildTree(const QString& root) {
  TheTree().root = root;
  const QByteArray base = QFile::encodeName(root);
  for (int a = 0; a < 10; ++a) {
    const QByteArray l1 = base + "/Region " + QByteArray::number(a);
    MakeFolder(l1);
    for (int b = 0; b < 10; ++b) {
      const QByteArray l2 = l1 + "/Year " + QByteArray::number(2010 + b);
      MakeFolder(l2);
      for (int c = 0; c < 10; ++c) {
        const QByteArray l3 = l2 + "/Month " + QByteArray::number(c + 1);
        MakeFolder(l3);
        MakeFiles(l3);
        for (int d = 0; d < 9; ++d) {
          const QByteArray l4 = l3 + "/Team " + QByteArray::number(d);
          MakeFolder(l4);
          MakeFiles(l4);
        }
      }
    }
  }
}

void SetRates(benchmark::State& state, qsizetype added) {
  const double iterations = static_cast<double>(state.iterations());
  state.counters["folders/s"] =
      benchmark::Counter(TheTree().folders * iterations, benchmark::Counter::kIsRate);
  state.counters["files/s"] =
      benchmark::Counter(TheTree().files * iterations, benchmark::Counter::kIsRate);
  state.counters["added"] = static_cast<double>(added);
}

// The scan with its yields, appending to the file list model. The longest
// stretch between two yields says how long the window could not repaint.
void Scan(benchmark::State& state, vm::FileList& list) {
  QElapsedTimer sinceYield;
  qint64 longestGap = 0;
  vm::SetYieldHook([&] {
    longestGap = std::max(longestGap, sinceYield.nsecsElapsed());
    sinceYield.restart();
  });
  for (auto _ : state) {
    list.ClearFiles();
    sinceYield.start();
    vm::AddFolderFiles(TheTree().root, QStringLiteral("*.ods"),
                       [&](const QString& path) { list.AppendFile(path); });
    longestGap = std::max(longestGap, sinceYield.nsecsElapsed());
  }
  vm::SetYieldHook({});
  SetRates(state, list.FileCount());
  state.counters["longest_ms_without_yield"] = static_cast<double>(longestGap) / 1e6;
}

void BM_AddFolderFiles(benchmark::State& state) {
  vm::FileList list;
  Scan(state, list);
}

// The same with the list shown, as in the main window.
void BM_AddFolderFilesIntoShownList(benchmark::State& state) {
  vm::FileList list;
  QTreeView view;
  view.setUniformRowHeights(true);
  view.setModel(&list);
  view.resize(520, 170);
  view.show();
  Scan(state, list);
}

void BM_FindOds(benchmark::State& state) {
  qsizetype lines = 0;
  for (auto _ : state) {
    QProcess find;
    find.start(QStringLiteral("find"),
               {TheTree().root, QStringLiteral("-name"), QStringLiteral("*.ods")});
    if (!find.waitForFinished(-1)) state.SkipWithError("find did not run");
    lines = find.readAllStandardOutput().count('\n');
  }
  SetRates(state, lines);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);  // Yield processes this application's events
  QTemporaryDir dir;
  if (!dir.isValid()) qFatal("no temporary folder");
  BuildTree(dir.path());
  benchmark::Initialize(&argc, argv);
  benchmark::RegisterBenchmark("FindOds", BM_FindOds)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("AddFolderFiles", BM_AddFolderFiles)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("AddFolderFilesIntoShownList", BM_AddFolderFilesIntoShownList)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
