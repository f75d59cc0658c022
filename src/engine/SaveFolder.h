#pragma once
// The folders a batch saves into, each opened once. Every file made, renamed
// or removed there goes through the open folder, so a link to it that is
// repointed, or the folder moved, during the run changes nothing: the run
// keeps writing into the folder it started with, and nowhere else.
#include <QByteArray>
#include <QString>
#include <memory>

namespace vm::engine {

class SaveFolder {
 public:
  SaveFolder(QByteArray path, int fd, bool canFlush);
  ~SaveFolder();
  SaveFolder(const SaveFolder&) = delete;
  SaveFolder& operator=(const SaveFolder&) = delete;

  // The folder as it was named when opened, for messages.
  const QByteArray& path() const { return path_; }
  QString name() const;
  int fd() const { return fd_; }

  // Makes the renames into it durable; a folder that could only be opened
  // for looking up names is no failure, as each file is complete either way.
  void Flush() const;

  // Why no file can be saved here any more, judged from the folder and its
  // file system: gone, read-only, closed to this user, or full (less than
  // needed bytes left). Empty when nothing seems wrong, and the failure at
  // hand is the file's own.
  QString Trouble(qint64 needed) const;

 private:
  QByteArray path_;
  int fd_;
  bool canFlush_;
};

// The folder at path (absolute), opened at its first save since
// ForgetSaveFolders and kept open after. Throws engine::FolderFailure when it
// cannot be opened.
std::shared_ptr<const SaveFolder> OpenSaveFolder(const QByteArray& path);
// A new batch looks its folders up again.
void ForgetSaveFolders();

}  // namespace vm::engine
