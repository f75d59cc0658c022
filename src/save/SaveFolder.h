#pragma once
// The folders a batch saves into, each opened once. Every file made, renamed
// or removed there goes through the open folder, so a link to it that is
// repointed, or the folder moved, during the run changes nothing: the run
// keeps writing into the folder it started with, and nowhere else.
#include <sys/types.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

namespace vm::engine {

class SaveFolder {
 public:
  // found: where the folder lay when it was opened (see RecordedPath).
  SaveFolder(QByteArray path, int fd, bool canFlush, QByteArray found = {});
  ~SaveFolder();
  SaveFolder(const SaveFolder&) = delete;
  SaveFolder& operator=(const SaveFolder&) = delete;

  // The folder as it was named when opened, for messages.
  const QByteArray& path() const { return path_; }
  QString name() const;
  // The file called name in it as the undo journal records it: in the folder
  // where it lay when it was opened, through the links that named it then,
  // so that undo finds the run's files where they went even when a link to
  // the folder was repointed since. Under the named path where that could
  // not be told.
  QString RecordedPath(const QByteArray& name) const;
  int fd() const { return fd_; }
  // The group a new file made here belongs to.
  gid_t newFileGroup() const { return newFileGroup_; }

  // Makes the renames into it durable. A failure, or a folder that could
  // only be opened for looking up names, is no failure of the save: each
  // file is complete either way.
  void Flush() const;

  // Why no file can be saved here any more, judged from the folder and its
  // file system: gone, read-only, closed to this user, or full (less than
  // needed bytes left). Empty when nothing seems wrong, and the failure at
  // hand is the file's own.
  QString Trouble(qint64 needed) const;

 private:
  QByteArray path_;
  QByteArray found_;
  int fd_;
  bool canFlush_;
  gid_t newFileGroup_;
};

// The one folder flush: makes the renames, links and removals in a folder
// durable. 0, or the errno of the open or the flush. Whether that fails the
// caller is the caller's to say: a save's file is complete either way, the
// undo journal's run folder is not.
int FlushFolder(int folderFd);
int FlushFolder(const QByteArray& path);

// The folder at path (absolute), opened at its first save since
// ForgetSaveFolders and kept open after. A folder within a batch's root
// (SaveBatch) is opened through the root as the batch opened it, one name at
// a time, however many there are and however often one is opened again. Throws engine::FolderFailure when it cannot be opened.
std::shared_ptr<const SaveFolder> OpenSaveFolder(const QByteArray& path);
// A new batch looks its folders up again.
void ForgetSaveFolders();
// Makes the folder at path (absolute) and those above it that are missing.
// Within a batch's root it goes through the root as the batch opened it, so
// that the folders are made where the batch's saves will go. False when one
// could not be made.
bool MakeFolderWithin(const QString& path);

// One run's saves, from its start to its end: the folders they go into, what
// was found in them and the umask are looked up afresh when it begins and let
// go when it ends, so that nothing of one run stays open for the next. Each
// root (an output folder) is opened once, when the batch begins, following a
// link given there this once; every folder within it is then reached through
// that, so that a link repointed or a folder moved during the run changes
// nothing. Batches do not nest.
class SaveBatch {
 public:
  explicit SaveBatch(const QStringList& roots = {});
  ~SaveBatch();
  SaveBatch(const SaveBatch&) = delete;
  SaveBatch& operator=(const SaveBatch&) = delete;
};

}  // namespace vm::engine
