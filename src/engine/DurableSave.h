#pragma once
// The one way every engine writes a file: a new hidden file beside the
// target, created exclusively and readable by the user alone from its first
// byte, written, given the target's final mode, made durable and renamed over
// the target; the folder is flushed after. A crash, a kill or a full disk at
// any moment leaves the target old, absent, or complete and new, never half
// of one. A save the caller has moved on from reports its failure under the
// path the caller gave.
#include <sys/types.h>

#include <QByteArray>
#include <QString>
#include <functional>

namespace vm::engine {

// A new file written beside its target, not yet durable nor in place.
// Dropping it uncommitted removes it.
class WrittenFile {
 public:
  WrittenFile(WrittenFile&& other) noexcept;
  WrittenFile& operator=(WrittenFile&&) = delete;
  ~WrittenFile();

  // The target as the caller named it, for messages and failures.
  const QString& target() const { return target_; }
  // The absolute target and its folder, as the file system takes them.
  const QByteArray& targetPath() const { return targetPath_; }
  const QByteArray& folderPath() const { return folderPath_; }
  const QByteArray& temporaryPath() const { return temporaryPath_; }
  int fd() const { return fd_; }
  dev_t device() const { return device_; }
  // How large the new file is, as written.
  qint64 bytes() const { return bytes_; }

  // When someone else (an office) wrote the file by its path, it may now be
  // another file: takes it up again, checked to be a regular, non-empty file
  // of ours and not a link. Throws vm::Failure otherwise.
  void TakeUpAgain();

  // The steps of a commit, apart so that a group of saves can be made
  // durable together before any of them is renamed. Each throws vm::Failure
  // and leaves the target as it was.
  void SetFinalMode();
  void Flush();   // this file's data, on its own
  void Rename();  // over the target; the file is closed after
  // All of them at once, then the folder.
  void Commit();

 private:
  friend WrittenFile WriteBeside(const QString&, const std::function<void(int)>&);
  WrittenFile(QString target, QByteArray targetPath, QByteArray temporaryPath,
              QByteArray folderPath, int fd, mode_t mode);
  void Discard();
  void NoteWritten();

  QString target_;
  QByteArray targetPath_;
  QByteArray temporaryPath_;
  QByteArray folderPath_;
  int fd_;
  mode_t mode_;  // the permissions it takes on before the rename
  dev_t device_ = 0;
  qint64 bytes_ = 0;
};

// Calls write with a new, empty hidden file in target's folder (open for
// writing; the caller's to write, not to close). The file is made with mode
// 0600, exclusively and without following a link. A target that is a regular
// file lends the new one its permissions, set before the rename; a new one,
// or one that replaces a link or another kind of file, gets what the umask
// allows. Temporary files that an earlier, interrupted save of the same target
// left behind are removed. When anything fails the new file is removed,
// target is untouched, and vm::Failure says why.
WrittenFile WriteBeside(const QString& target, const std::function<void(int fd)>& write);

// WriteBeside and Commit at once.
void ReplaceDurably(const QString& target, const std::function<void(int fd)>& write);

// Makes a rename in folder durable; a folder that cannot be opened for it is
// no failure, as the file is complete either way.
void FlushFolder(const QByteArray& folder);

// The mode a new file gets under this process's umask, as read at the first
// save since ForgetSaveCaches.
mode_t NewFileMode();

// A new batch begins: folders are listed for stale temporary files, relative
// folders resolved and the umask read again.
void ForgetSaveCaches();

}  // namespace vm::engine
