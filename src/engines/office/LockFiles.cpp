/*
 * Finds, reads and removes the lock file the office keeps beside a document. LockFilePath builds
 * its name, ParseLockFile splits its one line into owner fields, and LockOwnerOf reads the file
 * through both. RemoveOurLockFile builds on LockOwnerOf and deletes the file only when its profile
 * URL is the caller's.
 */
#include "engines/office/LockFiles.h"

#include <QFile>
#include <QFileInfo>

namespace vm::engines::office {

// For /docs/report.odt this gives /docs/.~lock.report.odt#.
QString LockFilePath(const QString& documentPath) {
  const QFileInfo document(documentPath);
  return document.absolutePath() + QStringLiteral("/.~lock.") + document.fileName() +
         QLatin1Char('#');
}

std::optional<LockOwner> ParseLockFile(const QByteArray& text) {
  // "office user,system user,host,time,profile URL;" (the profile URL has its
  // commas escaped as %2C, so splitting is safe).
  QString line = QString::fromUtf8(text).trimmed();
  if (!line.endsWith(QLatin1Char(';'))) return std::nullopt;
  line.chop(1);
  const QStringList fields = line.split(QLatin1Char(','));
  if (fields.size() < 5) return std::nullopt;
  // An empty office user falls back to the system user; field 3, the time, is not kept.
  const QString user = fields[0].isEmpty() ? fields[1] : fields[0];
  return LockOwner{user, fields[2], fields[4]};
}

std::optional<LockOwner> LockOwnerOf(const QString& documentPath) {
  QFile lock(LockFilePath(documentPath));
  if (!lock.open(QIODevice::ReadOnly)) return std::nullopt;
  // At most 4096 bytes are read, so longer text that is cut before its ';' counts as no lock.
  return ParseLockFile(lock.read(4096));
}

bool RemoveOurLockFile(const QString& documentPath, const QString& ourProfileUrl) {
  const auto owner = LockOwnerOf(documentPath);
  // An empty profile never matches, so nothing is removed for it.
  if (!owner || ourProfileUrl.isEmpty()) return false;
  const bool ours = owner->profileUrl == ourProfileUrl ||
                    owner->profileUrl.startsWith(ourProfileUrl + QLatin1Char('/'));
  if (!ours) return false;
  return QFile::remove(LockFilePath(documentPath));
}

}  // namespace vm::engines::office
