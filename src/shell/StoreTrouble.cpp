#include "shell/StoreTrouble.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <system_error>

namespace vm {
namespace {

// Room a rewrite of the file may need beyond its present size.
constexpr qint64 kSpareRoom = 64 * 1024;

// "Permission denied" becomes "permission denied", to sit inside a sentence.
QString SystemReason(int error) {
  QString reason = QString::fromStdString(std::generic_category().message(error));
  if (!reason.isEmpty()) reason[0] = reason[0].toLower();
  return reason;
}

// Empty when the access is allowed, otherwise the system's reason.
QString Refusal(const QString& path, int mode) {
  if (::access(QFile::encodeName(path).constData(), mode) == 0) return {};
  return SystemReason(errno);
}

// The nearest folder on the way up that exists, and the first path on the way
// that is a file where a folder must be.
struct Ancestry {
  QString existingFolder;
  QString fileInTheWay;
};

Ancestry WalkUp(const QString& folder) {
  Ancestry ancestry;
  for (QString path = QDir::cleanPath(folder);; path = QFileInfo(path).absolutePath()) {
    const QFileInfo info(path);
    if (info.exists() && !info.isDir()) ancestry.fileInTheWay = path;
    if (info.isDir()) {
      ancestry.existingFolder = path;
      return ancestry;
    }
    if (info.isRoot()) return ancestry;
  }
}

bool DiskIsFull(const QString& folder, qint64 fileSize) {
  struct statvfs disk {};
  if (::statvfs(QFile::encodeName(folder).constData(), &disk) != 0) return false;
  // Root may use the blocks kept back for it.
  const auto blocks = ::geteuid() == 0 ? disk.f_bfree : disk.f_bavail;
  return static_cast<qint64>(blocks) * static_cast<qint64>(disk.f_frsize) < fileSize + kSpareRoom;
}

}  // namespace

QString WhyStoreFails(const QString& file) {
  const QFileInfo info(file);
  const QString folder = info.absolutePath();
  const Ancestry ancestry = WalkUp(folder);
  if (!ancestry.fileInTheWay.isEmpty())
    return QStringLiteral("the folder %1 cannot be made, because %2 is a file")
        .arg(folder, ancestry.fileInTheWay);
  if (info.isDir()) return QStringLiteral("%1 is a folder, not a file").arg(file);

  if (info.exists()) {
    if (const QString why = Refusal(file, R_OK); !why.isEmpty())
      return QStringLiteral("the settings file %1 cannot be read (%2)").arg(file, why);
    if (const QString why = Refusal(file, W_OK); !why.isEmpty())
      return QStringLiteral("the settings file %1 cannot be written (%2)").arg(file, why);
  }
  const QString existing = ancestry.existingFolder;
  if (!existing.isEmpty()) {
    if (const QString why = Refusal(existing, W_OK | X_OK); !why.isEmpty())
      return QStringLiteral("the folder %1 cannot be written (%2)").arg(existing, why);
    if (DiskIsFull(existing, info.exists() ? info.size() : 0))
      return QStringLiteral("the disk that holds %1 is full").arg(existing);
  }
  return QStringLiteral("the settings file %1 cannot be written").arg(file);
}

}  // namespace vm
