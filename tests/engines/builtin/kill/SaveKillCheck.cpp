// Kills a batch of durable saves (SIGKILL) at random points and checks what
// it leaves: every output must be the file that was there before, absent if
// there was none, or a complete package with the new title. A last batch runs
// to the end; then every output is new and no temporary file is left.
//
//   vellumark_save_kill_check <work folder> <source .ods> <files> <rounds> [seed]
//   vellumark_save_kill_check --save <work folder> <files> <title>   (the batch)
//
// The batch reports each save on stdout as it returns; the checker reads
// those reports to choose its moment, so it never guesses with sleeps.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>
#include <cstdio>
#include <iostream>
#include <map>
#include <optional>

#include "engines/builtin/BuiltinEngine.h"
#include "engines/builtin/xml/MetaXml.h"
#include "engines/builtin/OdfPackage.h"
#include "shell/Failure.h"

namespace {

using namespace vm::engines::builtin;

QString Name(int i) { return QStringLiteral("%1.ods").arg(i, 5, 10, QLatin1Char('0')); }

// The batch: each source gets the title and goes to out/, through the
// built-in engine as a run drives it.
int SaveBatch(const QString& folder, int files, const QString& title) {
  const QDir work(folder);
  const std::unique_ptr<vm::engine::Engine> engine = vm::engines::builtin::MakeBuiltinEngine();
  for (int i = 0; i < files; ++i) {
    const std::unique_ptr<vm::engine::Document> document =
        engine->Open(work.filePath(QStringLiteral("in/") + Name(i)));
    vm::engine::Changes changes;
    changes.title = title;
    document->Apply(changes);
    document->SaveAs(work.filePath(QStringLiteral("out/") + Name(i)));
    document->Close();
    std::printf("%d\n", i);
    std::fflush(stdout);
  }
  for (const vm::engine::LateFailure& failure : engine->FinishSaves())
    std::fprintf(stderr, "%s\n", qPrintable(failure.description));
  std::printf("finished\n");
  std::fflush(stdout);
  return 0;
}

// Every entry read to its end, which checks each CRC.
bool EntriesWhole(const QString& path) {
  int error = 0;
  zip_t* archive =
      zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!archive) return false;
  bool whole = true;
  char buffer[64 * 1024];
  for (zip_int64_t i = 0; whole && i < zip_get_num_entries(archive, 0); ++i) {
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
    zip_int64_t got = file ? 1 : -1;
    while (got > 0) got = zip_fread(file, buffer, sizeof buffer);
    whole = got == 0;
    if (file) zip_fclose(file);
  }
  zip_discard(archive);
  return whole;
}

// The title an output holds, none when it is absent; throws for anything
// that is not a whole package.
std::optional<QString> TitleOf(const QString& path) {
  if (!QFile::exists(path)) return std::nullopt;
  if (!EntriesWhole(path)) throw vm::Failure(path + QStringLiteral(" is not a whole package"));
  const auto package = OdfPackage::OpenFile(path);
  return MetaXml::Parse(*package->metaXml()).value(vm::engine::Property::Title);
}

struct Batch {
  pid_t pid = -1;
  FILE* reports = nullptr;
};

Batch StartBatch(const QString& folder, int files, const QString& title) {
  int ends[2];
  if (::pipe(ends) != 0) throw vm::Failure(QStringLiteral("no pipe"));
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(ends[1], STDOUT_FILENO);
    ::close(ends[0]);
    ::close(ends[1]);
    const QByteArray work = QFile::encodeName(folder);
    const QByteArray count = QByteArray::number(files);
    const QByteArray text = title.toUtf8();
    ::execl("/proc/self/exe", "vellumark_save_kill_check", "--save", work.constData(),
            count.constData(), text.constData(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(ends[1]);
  return {pid, ::fdopen(ends[0], "r")};
}

// The next report of the batch; empty at its end. A batch that says nothing
// for a minute is taken for hung.
QByteArray NextReport(FILE* reports) {
  pollfd wait{::fileno(reports), POLLIN, 0};
  if (::poll(&wait, 1, 60000) <= 0) throw vm::Failure(QStringLiteral("the batch hangs"));
  char line[64];
  return std::fgets(line, sizeof line, reports) ? QByteArray(line).trimmed() : QByteArray();
}

// Runs one batch, killing it after killAfter saves (never when negative).
// Returns true when it finished.
bool RunBatch(const QString& folder, int files, const QString& title, int killAfter) {
  Batch batch = StartBatch(folder, files, title);
  int saves = 0;
  bool finished = false;
  for (QByteArray report = NextReport(batch.reports); !report.isEmpty();
       report = NextReport(batch.reports)) {
    if (report == "finished") finished = true;
    if (++saves > killAfter && killAfter >= 0) {
      ::kill(batch.pid, SIGKILL);
      break;
    }
  }
  int status = 0;
  ::waitpid(batch.pid, &status, 0);
  std::fclose(batch.reports);
  return finished && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Prepare(const QDir& work, const QString& source, int files) {
  work.mkpath(QStringLiteral("in"));
  work.mkpath(QStringLiteral("out"));
  for (int i = 0; i < files; ++i) {
    QFile::copy(source, work.filePath(QStringLiteral("in/") + Name(i)));
    // Every other output is there before the first batch.
    if (i % 2 == 0) QFile::copy(source, work.filePath(QStringLiteral("out/") + Name(i)));
  }
}

int Check(const QString& folder, const QString& source, int files, int rounds, quint32 seed) {
  const QDir work(folder);
  Prepare(work, source, files);
  std::map<int, std::optional<QString>> before;
  for (int i = 0; i < files; ++i)
    before[i] = TitleOf(work.filePath(QStringLiteral("out/") + Name(i)));
  QRandomGenerator random(seed);
  int wrong = 0, kept = 0, fresh = 0, absent = 0;
  for (int round = 0; round <= rounds; ++round) {
    const bool last = round == rounds;
    const QString title = QStringLiteral("Round %1").arg(round);
    const int killAfter = last ? -1 : static_cast<int>(random.bounded(files));
    const bool finished = RunBatch(folder, files, title, killAfter);
    if (last && !finished) {
      std::cerr << "the last batch did not finish\n";
      ++wrong;
    }
    for (int i = 0; i < files; ++i) {
      const QString path = work.filePath(QStringLiteral("out/") + Name(i));
      std::optional<QString> now;
      try {
        now = TitleOf(path);
      } catch (const vm::Failure& failure) {
        std::cerr << qPrintable(failure.description()) << "\n";
        ++wrong;
        continue;
      }
      const bool isNew = now == title;
      if (!isNew && (now != before[i] || last)) {
        std::cerr << "round " << round << ": " << qPrintable(Name(i)) << " holds "
                  << qPrintable(now.value_or(QStringLiteral("nothing"))) << "\n";
        ++wrong;
      }
      if (!last) (isNew ? fresh : now ? kept : absent) += 1;
      before[i] = now;
    }
    if (!last) std::cout << "round " << round << ": killed after " << killAfter << " saves\n";
  }
  const QStringList left = QDir(work.filePath(QStringLiteral("out")))
                               .entryList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden);
  if (!left.isEmpty()) {
    std::cerr << left.size() << " temporary files left, such as " << qPrintable(left.first())
              << "\n";
    ++wrong;
  }
  std::cout << rounds << " kills; outputs after them: " << fresh << " new, " << kept << " old, "
            << absent << " absent; " << wrong << " wrong\n";
  return wrong == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 5 && QByteArray(argv[1]) == "--save")
      return SaveBatch(QFile::decodeName(argv[2]), std::atoi(argv[3]), QString::fromUtf8(argv[4]));
    if (argc == 5 || argc == 6)
      return Check(QFile::decodeName(argv[1]), QFile::decodeName(argv[2]), std::atoi(argv[3]),
                   std::atoi(argv[4]), argc == 6 ? static_cast<quint32>(std::atoll(argv[5])) : 1);
  } catch (const vm::Failure& failure) {
    std::cerr << qPrintable(failure.description()) << "\n";
    return 2;
  }
  std::cerr
      << "usage: vellumark_save_kill_check <work folder> <source .ods> <files> <rounds> [seed]\n"
         "       vellumark_save_kill_check --save <work folder> <files> <title>\n";
  return 2;
}
