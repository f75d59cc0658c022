#pragma once
// The common case of a package, read and written without libzip: a ZIP in
// memory that holds no surprises. A save then writes the package's own bytes
// around the entries it changes, in one system call, instead of libzip
// parsing every entry, converting its times and copying it through buffers,
// which cost half of a small package's save.
//
// Anything unusual (ZIP64, several disks, encryption flags, data before the
// first entry, entries that overlap or are listed out of their order, local
// headers that disagree with the directory) is no plain ZIP: such packages
// go to libzip, which reads anything and says what is wrong.
#include <QByteArray>
#include <QByteArrayView>
#include <ctime>
#include <optional>
#include <vector>

namespace vm::office::builtin {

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

  // In the directory's order, which is also their order in the package.
  const std::vector<PlainZipEntry>& entries() const { return entries_; }
  // An entry's data as stored (deflated or not).
  QByteArrayView StoredData(const PlainZipEntry& entry) const {
    return QByteArrayView(bytes_.constData() + entry.dataStart, entry.compressedSize);
  }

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
  // The package with edits, into fd (in one write where it can) or, when
  // memory is given, into memory. Throws vm::Failure naming name when
  // writing fails.
  void Write(const Edits& edits, int fd, QByteArray* memory, const QString& name) const;

 private:
  explicit PlainZip(const QByteArray& bytes) : bytes_(bytes) {}
  bool ReadDirectory(qint64 offset, qint64 size, qsizetype count);
  bool ReadEntry(qint64 at, qint64 directoryEnd);
  bool CheckLocalHeaders(qint64 directoryStart);

  QByteArray bytes_;  // shared with the package, not copied
  std::vector<PlainZipEntry> entries_;
  QByteArrayView comment_;
};

}  // namespace vm::office::builtin
