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
#include <memory>
#include <optional>

#include "save/SaveFolder.h"
#include "save/SourceIdentity.h"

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
  // The folder it goes into, opened once for the whole batch.
  const SaveFolder& folder() const { return *folder_; }
  int fd() const { return fd_; }
  dev_t device() const { return device_; }
  // How large the new file is, as written.
  qint64 bytes() const { return bytes_; }

  // The steps of a commit, apart so that a group of saves can be made
  // durable together before any of them is renamed. Each throws vm::Failure
  // (engine::FolderFailure when the folder is at fault) and leaves the
  // target as it was.
  // Gives the new file what it keeps of the file it replaces (owner, group,
  // mode, attributes, and its times where the batch keeps them) and tells
  // the undo journal what it is.
  void Finish();
  void Flush();   // this file's data, on its own
  // Over the target, unless the source it was made from has changed since
  // it was opened; the file is closed after.
  void Rename();
  // All of them at once, then the folder: a group of one (GroupCommit).
  void Commit();

 private:
  friend WrittenFile WriteBeside(const QString&, const std::function<void(int)>&,
                                 const SourceIdentity&);
  WrittenFile(QString target, std::shared_ptr<const SaveFolder> folder, QByteArray targetName,
              QByteArray temporaryName, int fd, mode_t mode, SourceIdentity source);
  // Where the target lies, as the folder was named when opened.
  QByteArray TargetPath() const;
  // The target as the undo journal records it: in the folder where it lay
  // when the run opened it.
  QString JournalPath() const;
  void Discard();
  void NoteWritten();
  // Throws engine::FolderFailure when the folder, not this file, is why a
  // step failed.
  void BlameFolder() const;

  QString target_;
  std::shared_ptr<const SaveFolder> folder_;
  QByteArray targetName_;     // within the folder
  QByteArray temporaryName_;  // within the folder
  int fd_;
  mode_t mode_;  // the permissions it takes on before the rename
  SourceIdentity source_;
  // The regular file it replaces, as it was when the save began; its times
  // are set on the new file when the batch keeps them.
  std::optional<struct stat> replaced_;
  bool keepTimes_ = false;
  dev_t device_ = 0;
  qint64 bytes_ = 0;
};

// Calls write with a new, empty hidden file in target's folder (open for
// writing; the caller's to write, not to close). The file is made with mode
// 0600, exclusively and without following a link, in the folder as it was
// opened at the batch's first save into it. A target that is a regular file
// lends the new one its owner and group (as far as this user may set them),
// permissions and extended attributes, set before the rename; a new one, or
// one that replaces a link or another kind of file, gets what the umask
// allows. The undo journal, where one is in force, keeps what stands at the
// target before anything is written.
// Temporary files that an earlier, interrupted save of the same target left
// behind are removed. A source, when given, must be unchanged once the file
// is written, and again before the rename. When anything fails the new file
// is removed, target is untouched, and vm::Failure says why
// (engine::FolderFailure when the folder refuses every file).
WrittenFile WriteBeside(const QString& target, const std::function<void(int fd)>& write,
                        const SourceIdentity& source = {});

// WriteBeside and Commit at once.
void ReplaceDurably(const QString& target, const std::function<void(int fd)>& write,
                    const SourceIdentity& source = {});

// The mode a new file gets under this process's umask, as read at the first
// save since ForgetSaveCaches.
mode_t NewFileMode();

// A new batch begins: folders are opened and listed for stale temporary
// files again, relative folders resolved and the umask read again.
void ForgetSaveCaches();

// From now on every save that replaces a file gives the new file the old
// one's access and modification times, before it takes its place (so that
// what the undo journal notes of it is what stays). Returns the previous
// choice.
bool SetKeepModificationTimes(bool keep);

// Tests: called with the target right before each rename, when every record
// of it is durable and the source is about to be checked a last time.
// Returns the previous hook.
using BeforeRenameHook = std::function<void(const QString& target)>;
BeforeRenameHook SetBeforeRenameHookForTest(BeforeRenameHook hook);

}  // namespace vm::engine
