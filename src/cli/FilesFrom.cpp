/*
 * Splits a list of file names into entries, at line feeds or, with nulls, at NUL bytes, and sorts
 * them into names that decode as UTF-8 and shown forms of those that do not. ListSplitter keeps
 * the entry being built across Feed calls, so ReadFileList can pass a file or standard input
 * through it in chunks while SplitFileList passes a whole byte array at once. Finish must come
 * last, to take the entry after the final separator. Both size limits are checked while feeding,
 * so a refused list stops reading at the entry that broke the limit.
 */
#include "cli/FilesFrom.h"

#include <QFile>
#include <cstdio>

#include "table/InputLimits.h"
#include "cli/Options.h"
#include "gather/AddFolder.h"

namespace vm::cli {
namespace {

using namespace table;


// Takes the list a piece at a time, so that no entry is held longer than a
// path may be: an endless line (--files-from /dev/zero) is refused once it
// passes that length, not read to its end.
class ListSplitter {
 public:
  ListSplitter(bool nulls, const QString& from) : nulls_(nulls), from_(from) {}

  void Feed(QByteArrayView bytes) {
    const char separator = nulls_ ? '\0' : '\n';
    while (!bytes.isEmpty()) {
      const qsizetype end = bytes.indexOf(separator);
      const QByteArrayView piece = end < 0 ? bytes : bytes.first(end);
      // The length is checked before appending, so entry_ never grows past kListEntryBytes, even
      // when no separator ever comes.
      if (entry_.size() + piece.size() > limits::kListEntryBytes) RefuseLong();
      entry_ += piece;
      // No separator is left in this chunk, so the piece is only the start of an entry; a later
      // Feed or Finish completes it.
      if (end < 0) return;
      TakeEntry();
      bytes = bytes.sliced(end + 1);
    }
  }

  FileList Finish() {
    TakeEntry();
    return std::move(list_);
  }

 private:
  [[noreturn]] void RefuseLong() const {
    throw UsageError(QStringLiteral("--files-from: entry %1 of %2 is longer than %3 bytes, "
                                    "more than any path may be; nothing was read further")
                         .arg(count_ + 1)
                         .arg(from_)
                         .arg(limits::kListEntryBytes));
  }

  void TakeEntry() {
    // Every entry counts here, empty ones too, so count_ is the entry's line number in messages,
    // and RefuseLong's count_ + 1 is the entry still being built.
    if (++count_ > limits::kListEntries)
      throw UsageError(QStringLiteral("--files-from: %1 holds more than %2 entries; nothing was "
                                      "read further")
                           .arg(from_)
                           .arg(limits::kListEntries));
    QByteArray entry;
    // Swapping leaves entry_ empty for the next entry without copying its bytes.
    entry.swap(entry_);
    // Blank lines are dropped here, as is the empty last entry that a list ending in its separator
    // leaves for Finish.
    if (entry.isEmpty()) return;
    if (!nulls_ && entry.contains('\0'))
      throw UsageError(QStringLiteral("--files-from: line %1 of %2 holds a NUL byte, which no "
                                      "file name holds; for a list that find -print0 writes, add "
                                      "--null")
                           .arg(count_)
                           .arg(from_));
    if (entry.isValidUtf8())
      list_.names << QString::fromUtf8(entry);
    else
      list_.undecodable << ShownBytes(entry);
  }

  const bool nulls_;
  const QString from_;
  QByteArray entry_;
  qint64 count_ = 0;
  FileList list_;
};

}  // namespace

FileList SplitFileList(const QByteArray& bytes, bool nulls, const QString& from) {
  ListSplitter splitter(nulls, from);
  splitter.Feed(bytes);
  return splitter.Finish();
}

FileList ReadFileList(const QString& from, bool nulls) {
  QFile file;
  // QFile::open with a FILE* lets standard input go through the same read loop; for a named list,
  // the comma expression sets the name before opening.
  const bool opened = from == QLatin1String("-")
                          ? file.open(stdin, QIODevice::ReadOnly)
                          : (file.setFileName(from), file.open(QIODevice::ReadOnly));
  // The lambda reads errorString when the failure happens, so the message gives the open or read
  // error that actually occurred.
  const auto unreadable = [&] {
    return UsageError(
        QStringLiteral("--files-from: %1 cannot be read: %2").arg(from, file.errorString()));
  };
  if (!opened) throw unreadable();
  ListSplitter splitter(nulls, from);
  QByteArray chunk(64 * 1024, Qt::Uninitialized);
  for (;;) {
    // read returns -1 on an error and 0 at the end; only the first got bytes of the uninitialised
    // buffer are passed on.
    const qint64 got = file.read(chunk.data(), chunk.size());
    if (got < 0) throw unreadable();
    if (got == 0) break;
    splitter.Feed(QByteArrayView(chunk.constData(), got));
  }
  return splitter.Finish();
}

}  // namespace vm::cli
