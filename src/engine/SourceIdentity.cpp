#include "engine/SourceIdentity.h"

#include <QFile>
#include <QFileInfo>
#include <utility>

#include "shell/Failure.h"

namespace vm::engine {
namespace {

bool Same(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

SourceIdentity::Facts SourceIdentity::FactsOf(const struct stat& info) {
  return {info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim, info.st_nlink};
}

SourceIdentity::SourceIdentity(QByteArray path, const struct stat& opened)
    : path_(std::move(path)),
      facts_(std::make_shared<Facts>(FactsOf(opened))),
      mutex_(std::make_shared<std::mutex>()) {}

bool SourceIdentity::Unchanged() const {
  if (path_.isEmpty()) return true;
  struct stat now {};
  if (::stat(path_.constData(), &now) != 0) return false;
  std::lock_guard lock(*mutex_);
  const Facts& then = *facts_;
  // The change time catches a write that kept size and modification time,
  // unless a new or removed link explains it (the undo journal links the
  // file it keeps): a link leaves the content as it was.
  return now.st_dev == then.device && now.st_ino == then.inode && now.st_size == then.size &&
         Same(now.st_mtim, then.modified) &&
         (Same(now.st_ctim, then.changed) || now.st_nlink != then.links);
}

void SourceIdentity::Replaced(const QByteArray& target) const {
  if (path_.isEmpty() || target != path_) return;
  struct stat now {};
  if (::stat(path_.constData(), &now) != 0) return;
  std::lock_guard lock(*mutex_);
  *facts_ = FactsOf(now);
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
