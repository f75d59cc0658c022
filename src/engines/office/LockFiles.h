#pragma once
// The office marks an open document with a lock file beside it,
// ".~lock.NAME#", holding who opened it and from which profile.
#include <QString>
#include <optional>

namespace vm::engines::office {

QString LockFilePath(const QString& documentPath);

struct LockOwner {
  QString user;
  QString host;
  QString profileUrl;
};
// The owner written in a lock file's text; nothing when the text is no lock.
std::optional<LockOwner> ParseLockFile(const QByteArray& text);
// The owner of the document's lock file, when there is one.
std::optional<LockOwner> LockOwnerOf(const QString& documentPath);

// Removes the document's lock file when the profile it names is ours: an office
// of ours that was killed cannot remove it itself. Returns whether it removed.
bool RemoveOurLockFile(const QString& documentPath, const QString& ourProfileUrl);

}  // namespace vm::engines::office
