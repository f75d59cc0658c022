#pragma once
// The office process this program starts: in a process group of its own (so it
// and anything it starts can be ended together) and ended by the system should
// this program die first.
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <optional>

class QProcess;

namespace vm::engines::office {

// The office's data (heap and private mappings) may not grow past this. The
// largest real document we know needs a fraction of it; hostile ones take
// several times more.
inline constexpr unsigned long long kOfficeMemoryLimit = 2ULL << 30;

// The office also runs with umask 077, so that its pipe and profile are the
// user's alone; files it makes for us get their mode when they take their place.
class OfficeProcess {
 public:
  OfficeProcess();
  ~OfficeProcess();  // kills the group when it still runs
  OfficeProcess(const OfficeProcess&) = delete;
  OfficeProcess& operator=(const OfficeProcess&) = delete;

  // Fails with a description when the program cannot be started.
  void Start(const QString& program, const QStringList& arguments,
             const QProcessEnvironment& environment);
  long long Pid() const { return pid_; }
  bool Running();
  // The exit code once it has ended normally.
  std::optional<int> ExitCode();
  // True when it ended within the time.
  bool WaitForExit(int milliseconds);
  // SIGKILL to the whole group; safe from any thread.
  void KillGroup();

 private:
  std::unique_ptr<QProcess> process_;
  std::atomic<long long> pid_{0};
};

}  // namespace vm::engines::office
