#include "engines/office/OfficeProcess.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QProcess>

#include "shell/Failure.h"

namespace vm::engines::office {

OfficeProcess::OfficeProcess() = default;

OfficeProcess::~OfficeProcess() {
  if (process_ && process_->state() != QProcess::NotRunning) {
    KillGroup();
    process_->waitForFinished(5000);
  }
}

void OfficeProcess::Start(const QString& program, const QStringList& arguments,
                          const QProcessEnvironment& environment) {
  process_ = std::make_unique<QProcess>();
  process_->setProgram(program);
  process_->setArguments(arguments);
  process_->setProcessEnvironment(environment);
  process_->setStandardInputFile(QProcess::nullDevice());
  process_->setStandardOutputFile(QProcess::nullDevice());
  process_->setStandardErrorFile(QProcess::nullDevice());
  const pid_t parent = ::getpid();
  process_->setChildProcessModifier([parent] {
    // Runs in the child between fork and exec: only async-signal-safe calls
    // (setrlimit is a plain system call).
    ::setpgid(0, 0);
    // The office's pipe and profile are the user's alone, whatever the
    // user's umask: another local user could otherwise drive the office.
    ::umask(077);
    // A hostile document must not take the machine's memory with it: the
    // office fails instead.
    const struct rlimit memory = {kOfficeMemoryLimit, kOfficeMemoryLimit};
    ::setrlimit(RLIMIT_DATA, &memory);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(1);
  });
  process_->start();
  if (!process_->waitForStarted(30000)) {
    const QString why = process_->errorString();
    process_.reset();
    throw Failure(QStringLiteral("The office could not be started: ") + why);
  }
  pid_ = process_->processId();
}

bool OfficeProcess::Running() {
  if (!process_ || process_->state() == QProcess::NotRunning) return false;
  // Ask the system, not the event loop: has it ended (without reaping it)?
  siginfo_t info{};
  const pid_t pid = static_cast<pid_t>(pid_.load());
  if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
      info.si_pid == 0)
    return true;
  // Ended: let QProcess reap it and learn the exit code.
  process_->waitForFinished(5000);
  return false;
}

std::optional<int> OfficeProcess::ExitCode() {
  if (!process_ || Running() || process_->exitStatus() != QProcess::NormalExit)
    return std::nullopt;
  return process_->exitCode();
}

bool OfficeProcess::WaitForExit(int milliseconds) {
  if (!Running()) return true;
  process_->waitForFinished(milliseconds);
  return !Running();
}

void OfficeProcess::KillGroup() {
  if (const long long pid = pid_.load(); pid > 0) ::kill(-static_cast<pid_t>(pid), SIGKILL);
}

}  // namespace vm::engines::office
