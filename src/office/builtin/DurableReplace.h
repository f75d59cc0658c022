#pragma once
// Replaces a file so that a crash, a kill or a full disk leaves either the old
// file or the complete new one, never half of one.
#include <QByteArray>
#include <QString>
#include <functional>

namespace vm::office::builtin {

// A new file written completely beside its target, not yet flushed nor in
// place. Commit makes it durable and renames it over the target; dropping it
// uncommitted removes it.
class WrittenFile {
 public:
  WrittenFile(WrittenFile&& other) noexcept;
  WrittenFile& operator=(WrittenFile&&) = delete;
  ~WrittenFile();

  const QString& target() const { return target_; }
  // Flushes the file, renames it over the target and flushes the folder.
  // Throws vm::Failure and leaves the target as it was when any of it fails.
  void Commit();

 private:
  friend WrittenFile WriteBeside(const QString&, const std::function<void(int)>&);
  WrittenFile(QString target, QByteArray targetPath, QByteArray temporaryPath,
              QByteArray folderPath, int fd, int mode);
  void Discard();

  QString target_;
  QByteArray targetPath_;
  QByteArray temporaryPath_;
  QByteArray folderPath_;
  int fd_;
  int mode_;  // the permissions it takes on, or -1 for those it was made with
};

// Calls write with a new, empty hidden file in target's folder (open for
// writing; the caller's to write, not to close). A target that is a regular
// file lends the new one its permissions; a new one, or one that replaces a
// link or another kind of file, gets the usual ones. Temporary files that an
// earlier, interrupted save of the same target left behind are removed. When
// anything fails the new file is removed, target is untouched, and
// vm::Failure says why.
WrittenFile WriteBeside(const QString& target, const std::function<void(int fd)>& write);

// WriteBeside and Commit at once.
void ReplaceDurably(const QString& target, const std::function<void(int fd)>& write);

}  // namespace vm::office::builtin
