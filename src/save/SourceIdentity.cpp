#include "save/SourceIdentity.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <csignal>
#include <utility>

#include "shell/Failure.h"

namespace vm::engine {
namespace {

bool Same(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// A program that opens a leased file for writing makes the kernel tell the
// lease holder by a signal and hold that program's open back until the lease
// is let go (or a system-wide time, 45 s by default, has passed). The lease is
// let go at once, which the identity later finds when it asks for it: the
// other program goes on without waiting, and the save stands back.
void LetGoOfLease(int, siginfo_t* info, void*) {
  const int saved = errno;
  if (info && info->si_fd >= 0) ::fcntl(info->si_fd, F_SETLEASE, F_UNLCK);
  errno = saved;
}

// Whether leases are told by LetGoOfLease; a process that handles SIGIO
// itself takes no leases.
bool LeaseBreaksHandled() {
  static const bool handled = [] {
    struct sigaction current {};
    if (::sigaction(SIGIO, nullptr, &current) != 0) return false;
    if (current.sa_flags & SA_SIGINFO) return current.sa_sigaction == LetGoOfLease;
    if (current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN) return false;
    struct sigaction letGo {};
    letGo.sa_sigaction = LetGoOfLease;
    letGo.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&letGo.sa_mask);
    return ::sigaction(SIGIO, &letGo, nullptr) == 0;
  }();
  return handled;
}

}  // namespace

struct SourceIdentity::Shared {
  ~Shared() {
    if (leaseFd >= 0) ::close(leaseFd);
  }
  std::mutex mutex;
  Facts facts;
  int leaseFd = -1;          // holds the read lease, when one was taken
  bool writerAtOpen = false;  // a program had the file open for writing
};

SourceIdentity::Facts SourceIdentity::FactsOf(const struct stat& info) {
  return {IdentityOf(info), info.st_ctim};
}

SourceIdentity::SourceIdentity(QByteArray path, const struct stat& opened)
    : path_(std::move(path)), shared_(std::make_shared<Shared>()) {
  shared_->facts = FactsOf(opened);
}

SourceIdentity::SourceIdentity(QByteArray path, int fd, const struct stat& opened)
    : SourceIdentity(std::move(path), opened) {
  if (!S_ISREG(opened.st_mode) || !LeaseBreaksHandled()) return;
  // A handle of its own shares the open file, and with it the lease, which
  // lasts until the last handle of it is closed.
  const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return;
  // F_SETSIG names the handle in the signal, so that the handler knows
  // which lease to let go.
  if (::fcntl(own, F_SETSIG, SIGIO) == 0 && ::fcntl(own, F_SETLEASE, F_RDLCK) == 0) {
    shared_->leaseFd = own;
    return;
  }
  // EAGAIN: some program holds the file open for writing now. Anything
  // else (another user's file, a file system without leases) leaves the
  // facts to tell.
  shared_->writerAtOpen = errno == EAGAIN;
  ::close(own);
}

bool SourceIdentity::leased() const { return shared_ && shared_->leaseFd >= 0; }

bool SourceIdentity::Unchanged() const {
  if (path_.isEmpty()) return true;
  std::lock_guard lock(shared_->mutex);
  if (shared_->writerAtOpen) return false;
  // A program that opened the file for writing since has broken the lease:
  // it is about to write, or writing, whatever the times say yet.
  if (shared_->leaseFd >= 0 && ::fcntl(shared_->leaseFd, F_GETLEASE) != F_RDLCK) return false;
  struct stat now {};
  if (::stat(path_.constData(), &now) != 0) return false;
  const Facts& then = shared_->facts;
  return IdentityOf(now) == then.file && Same(now.st_ctim, then.changed);
}

void SourceIdentity::LinkedByUs(const QByteArray& target) const {
  if (path_.isEmpty() || target != path_) return;
  struct stat now {};
  if (::stat(path_.constData(), &now) != 0) return;
  std::lock_guard lock(shared_->mutex);
  Facts& then = shared_->facts;
  // Only the link's own stamp is forgiven: anything else that changed since
  // the file was opened still shows.
  if (IdentityOf(now) == then.file) then.changed = now.st_ctim;
}

void SourceIdentity::Replaced(const QByteArray& target) const {
  if (path_.isEmpty() || target != path_) return;
  struct stat now {};
  if (::stat(path_.constData(), &now) != 0) return;
  std::lock_guard lock(shared_->mutex);
  shared_->facts = FactsOf(now);
  // The lease watched the old file; the new one is ours.
  if (shared_->leaseFd >= 0) ::close(std::exchange(shared_->leaseFd, -1));
}

void SourceIdentity::CheckUnchanged() const {
  if (!Unchanged())
    throw Failure(ChangedWhileSavedText(QFileInfo(QFile::decodeName(path_)).fileName()));
}

QString ChangedWhileSavedText(const QString& fileName) {
  return QStringLiteral("The file \"%1\" changed while it was being saved; nothing was written.")
      .arg(fileName);
}

}  // namespace vm::engine
