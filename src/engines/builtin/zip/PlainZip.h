#pragma once
// The common case of a package, read and written without libzip: a ZIP that
// holds no surprises. A save then writes the package's own bytes
// around the entries it changes, in one system call, instead of libzip
// parsing every entry, converting its times and copying it through buffers,
// which cost half of a small package's save.
//
// Anything unusual (ZIP64, several disks, encryption flags, data before the
// first entry, entries that overlap or are listed out of their order, local
// headers that disagree with the directory) is no plain ZIP: such packages
// go to libzip, which reads anything and says what is wrong. So does
// anything libzip might read otherwise than this reader: more than one
// end-of-directory record near the end, a ZIP record's signature in the
// archive comment, a comment that does not end where the file does, names
// libzip would convert, and compression methods other than stored and
// deflated. What this reader accepts, libzip reads alike, entry for entry,
// with one difference on purpose: an entry's name is the one stored, where
// libzip reads the name a Unicode-Path extra field gives instead (see
// StoredNames.h); such a field is copied with its entry as it stands.
#include <QByteArray>
#include <QByteArrayView>
#include <ctime>
#include <optional>
#include <vector>

namespace vm::engines::builtin {

struct PlainZipEntry {
  QByteArrayView name;
  quint16 flags = 0;
  quint16 method = 0;
  quint32 crc = 0;
  quint32 compressedSize = 0;
  quint32 size = 0;
  qint64 start = 0;      // the local header
  qint64 dataStart = 0;  // the data as stored
  qint64 end = 0;        // where the next entry (or the directory) starts
  QByteArrayView record;  // the central directory record as it stands
};

class PlainZip {
 public:
  // None when bytes are no plain ZIP. Views into bytes, which must outlive it.
  static std::optional<PlainZip> Read(const QByteArray& bytes);
  // The same for a package in an open file too large to read whole: its
  // directory and local headers are read, its entries stay where they are
  // and a save copies them from fd, which must stay open while this lives.
  static std::optional<PlainZip> ReadFile(int fd, qint64 size);

  // In the directory's order, which is also their order in the package.
  const std::vector<PlainZipEntry>& entries() const { return entries_; }
  // An entry's data as stored (deflated or not); shorter when the file
  // cannot be read.
  QByteArray StoredData(const PlainZipEntry& entry) const {
    return Bytes(entry.dataStart, entry.compressedSize);
  }
  // An entry's data as it reads, checked against its size and CRC; none
  // when it would be larger than limit or anything is amiss (libzip then
  // reads it and says what).
  std::optional<QByteArray> Content(const PlainZipEntry& entry, qint64 limit) const;

  // What a save changes: entries replaced with new data, left out, or added
  // at the end.
  struct NewEntry {
    qsizetype replaces = -1;  // the entry in whose place it goes; -1 to add it
    QByteArray name;          // for an added entry
    QByteArray data;          // as it is to be read, not yet deflated
    std::optional<std::time_t> modified;  // none: a replaced entry keeps its time
  };
  struct Edits {
    std::vector<NewEntry> entries;
    std::vector<qsizetype> leftOut;
  };
  // The package with edits, into fd (unchanged entries in few writes or
  // copies) or, when memory is given, into memory. Throws vm::Failure naming
  // name when reading or writing fails.
  void Write(const Edits& edits, int fd, QByteArray* memory, const QString& name) const;

 private:
  PlainZip() = default;
  // length bytes at offset: a view of the package in memory, or read from
  // the file; fewer where the package ends first.
  QByteArray Bytes(qint64 offset, qint64 length) const;
  bool Parse();
  bool ReadDirectory(qsizetype count);
  bool ReadEntry(qint64 at);
  bool CheckLocalHeaders(qint64 directoryStart);

  QByteArray bytes_;  // the package in memory, shared with its owner, not copied
  int fd_ = -1;       // or the open file it lies in
  qint64 size_ = 0;
  QByteArray directory_;  // the central directory; the entries' records are views of it
  std::vector<PlainZipEntry> entries_;
  QByteArray comment_;
};

// Writes all of data at offset in fd; throws vm::Failure naming name when it
// cannot.
void WriteAllAt(int fd, const char* data, qint64 length, qint64 offset, const QString& name);
[[noreturn]] void FailWriting(const QString& name, int error);

}  // namespace vm::engines::builtin
