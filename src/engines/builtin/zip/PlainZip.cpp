#include "engines/builtin/zip/PlainZip.h"

#include <sys/uio.h>
#include <unistd.h>

#include <QString>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <list>

#include "engines/builtin/zip/Limits.h"
#include "engines/builtin/zip/StoredNames.h"
#include "engines/builtin/zip/ZipSources.h"
#include "shell/Failure.h"

namespace vm::engines::builtin {
namespace {

constexpr quint32 kLocalSignature = 0x04034b50;
constexpr quint32 kCentralSignature = 0x02014b50;
constexpr quint32 kEndSignature = 0x06054b50;
constexpr quint32 kZip64EndSignature = 0x06064b50;
constexpr quint32 kZip64LocatorSignature = 0x07064b50;
constexpr qint64 kLocalSize = 30;
constexpr qint64 kCentralSize = 46;
constexpr qint64 kEndSize = 22;
constexpr qint64 kLocatorSize = 20;
constexpr qint64 kMaxComment = 0xFFFF;
constexpr quint16 kEncrypted = 1 << 0;
constexpr quint16 kStrongEncryption = 1 << 6;
constexpr quint16 kUtf8Name = 1 << 11;
constexpr quint16 kStored = 0;
constexpr quint16 kDeflated = 8;
// What ZIP64 puts in a 16- or 32-bit field whose value is elsewhere.
constexpr quint16 kMore16 = 0xFFFF;
constexpr quint32 kMore32 = 0xFFFFFFFF;

quint16 Get16(const char* at) {
  const auto* b = reinterpret_cast<const unsigned char*>(at);
  return static_cast<quint16>(b[0] | (b[1] << 8));
}
quint32 Get32(const char* at) {
  const auto* b = reinterpret_cast<const unsigned char*>(at);
  return quint32(b[0]) | (quint32(b[1]) << 8) | (quint32(b[2]) << 16) | (quint32(b[3]) << 24);
}
void Put16(char* at, quint16 value) {
  at[0] = static_cast<char>(value & 0xFF);
  at[1] = static_cast<char>(value >> 8);
}
void Put32(char* at, quint32 value) {
  Put16(at, static_cast<quint16>(value & 0xFFFF));
  Put16(at + 2, static_cast<quint16>(value >> 16));
}

// The end-of-directory record in the package's tail: the only end signature
// there, with a comment that reaches exactly to the end. -1 otherwise.
// Where there are two, readers differ on which one counts: libzip 1.7 takes
// the first it can read unless a later one's entries span more of the file,
// newer ones take the last, so only libzip can read such a package as libzip
// does.
qint64 FindEnd(QByteArrayView tail) {
  // One pass with memchr: the tail is most of a small package, and this runs
  // for every file a batch opens.
  const auto signatureAt = [&](qsizetype from) -> qsizetype {
    const char* data = tail.data();
    const char* end = data + tail.size();
    for (const char* at = data + from; end - at >= 4;) {
      at = static_cast<const char*>(std::memchr(at, 'P', std::size_t(end - at - 3)));
      if (!at) return -1;
      if (std::memcmp(at, "PK\x05\x06", 4) == 0) return at - data;
      ++at;
    }
    return -1;
  };
  const qsizetype at = signatureAt(0);
  if (at < 0 || signatureAt(at + 1) >= 0 || at + kEndSize > tail.size() ||
      at + kEndSize + Get16(tail.data() + at + 20) != tail.size())
    return -1;
  return at;
}

// A ZIP record's signature among bytes, such as an archive comment: a
// reader that looks for records where this one does not (or forgives what
// this one refuses) may find a package of its own there.
bool HoldsSignature(QByteArrayView bytes) {
  for (qsizetype at = bytes.indexOf("PK"); at >= 0 && at + 4 <= bytes.size();
       at = bytes.indexOf("PK", at + 1)) {
    const quint32 signature = Get32(bytes.data() + at);
    if (signature == kLocalSignature || signature == kCentralSignature ||
        signature == kEndSignature || signature == kZip64EndSignature ||
        signature == kZip64LocatorSignature)
      return true;
  }
  return false;
}

// A name or comment that libzip hands out as it stands: printable ASCII,
// tabs, line ends and well-formed UTF-8. libzip converts anything else from
// code page 437, control characters and NUL included (so "a\0b" reads as
// "a b" and two names we tell apart may read as one), and refuses the
// package when such an entry claims to be UTF-8.
bool ReadsAsItStands(QByteArrayView text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') return false;
  }
  return text.isValidUtf8();
}

// A local header that says what the directory says: version, flags,
// method, time, and CRC and sizes unless it leaves them at zero because they
// follow the data. Where they differ a reader could believe either; libzip
// then writes new headers.
bool SameAsRecord(const char* local, const PlainZipEntry& entry) {
  const char* record = entry.record.data();
  constexpr quint16 kSizesFollow = 1 << 3;
  static constexpr char kZeros[12] = {};
  return std::memcmp(local + 4, record + 6, 10) == 0 &&
         (std::memcmp(local + 14, record + 16, 12) == 0 ||
          ((entry.flags & kSizesFollow) && std::memcmp(local + 14, kZeros, 12) == 0));
}

// Extra fields one after another, each with its id and length, filling the
// space exactly: libzip refuses anything else in a package it reads. A
// Unicode-Path field among them is kept as it stands and names nothing here:
// the stored name is the entry's name, as the office reads it.
bool PlainExtra(const char* extra, qint64 length) {
  qint64 at = 0;
  while (at + 4 <= length) at += 4 + Get16(extra + at + 2);
  return at == length;
}

// The first Unicode-Path field of an entry's directory record, whole (id,
// length and data); empty where it has none.
QByteArray UnicodePathField(const PlainZipEntry& entry) {
  constexpr quint16 kUnicodePath = 0x7075;
  const char* record = entry.record.data();
  const char* extra = record + kCentralSize + entry.name.size();
  const qint64 length = Get16(record + 30);
  for (qint64 at = 0; at + 4 <= length; at += 4 + Get16(extra + at + 2))
    if (Get16(extra + at) == kUnicodePath) return QByteArray(extra + at, 4 + Get16(extra + at + 2));
  return {};
}

// MS-DOS time and date, in local time as ZIP readers show them.
std::pair<quint16, quint16> DosTime(std::time_t time) {
  std::tm local{};
  localtime_r(&time, &local);
  if (local.tm_year < 80) return {0, (1 << 5) | 1};       // 1 January 1980, the earliest
  if (local.tm_year > 80 + 127) return {0xBF7D, 0xFF9F};  // 31 December 2107, 23:59:58, the last
  const auto clock = static_cast<quint16>((local.tm_hour << 11) | (local.tm_min << 5) |
                                          (std::min(local.tm_sec, 59) / 2));
  const auto date =
      static_cast<quint16>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  return {clock, date};
}

// A new entry's data as it goes into the package.
struct Packed {
  QByteArray data;
  quint16 method = kStored;
  quint32 crc = 0;
  quint32 size = 0;
};

Packed Pack(const QByteArray& data, const QString& name) {
  if (data.size() >= qsizetype(kMore32))
    throw Failure(
        QStringLiteral("The file \"%1\" cannot be written: an entry is too large.").arg(name));
  Packed packed;
  packed.size = static_cast<quint32>(data.size());
  packed.crc = Crc32(data);
  if (data.size() <= kStoreXmlUpTo) {
    packed.data = data;
    return packed;
  }
  std::optional<QByteArray> deflated = DeflateRaw(data);
  if (!deflated)
    throw Failure(QStringLiteral("The file \"%1\" cannot be written: out of memory.").arg(name));
  packed.data = *std::move(deflated);
  packed.method = kDeflated;
  return packed;
}

}  // namespace

[[noreturn]] void FailWriting(const QString& name, int error) {
  throw Failure(
      QStringLiteral("The file \"%1\" cannot be written: %2.").arg(name, qt_error_string(error)));
}

void WriteAllAt(int fd, const char* data, qint64 length, qint64 offset, const QString& name) {
  while (length > 0) {
    const ssize_t wrote = ::pwrite(fd, data, static_cast<size_t>(length), offset);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) FailWriting(name, wrote < 0 ? errno : ENOSPC);
    data += wrote;
    length -= wrote;
    offset += wrote;
  }
}

namespace {

// Part of one file copied into another where it lies, by the kernel where it
// can (no copy through this process, and on some file systems no copy at
// all), read and written otherwise.
void CopyRange(int in, qint64 from, int out, qint64 to, qint64 length, const QString& name) {
  bool kernelCopies = true;
  std::vector<char> buffer;
  while (length > 0) {
    ssize_t copied = -1;
    if (kernelCopies) {
      loff_t inAt = from, outAt = to;
      copied = ::copy_file_range(in, &inAt, out, &outAt,
                                 static_cast<size_t>(std::min<qint64>(length, 1 << 30)), 0);
      if (copied < 0 && errno == EINTR) continue;
      // Another file system, or one that cannot: the long way.
      if (copied < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS ||
                         errno == EOPNOTSUPP || errno == ENOTSUP)) {
        kernelCopies = false;
        continue;
      }
      if (copied < 0) FailWriting(name, errno);
    } else {
      buffer.resize(static_cast<std::size_t>(std::min<qint64>(length, 1 << 20)));
      copied = ::pread(in, buffer.data(), buffer.size(), from);
      if (copied < 0 && errno == EINTR) continue;
      if (copied < 0)
        throw Failure(QStringLiteral("The file \"%1\" cannot be read: %2.")
                          .arg(name, qt_error_string(errno)));
      if (copied > 0) WriteAllAt(out, buffer.data(), copied, to, name);
    }
    if (copied == 0)
      throw Failure(QStringLiteral("The file \"%1\" cannot be read: it became shorter while "
                                   "it was being saved.")
                        .arg(name));
    from += copied;
    to += copied;
    length -= copied;
  }
}

// The package as pieces, written at the end: bytes in memory, in one write
// where they follow each other, and ranges of the source file.
class Pieces {
 public:
  // Bytes that live as long as the pieces.
  QByteArrayView Keep(QByteArray bytes) {
    kept_.push_back(std::move(bytes));
    return kept_.back();
  }
  void Add(QByteArrayView bytes) {
    if (bytes.isEmpty()) return;
    // Ranges of memory that follow each other are one piece.
    if (!pieces_.empty() && pieces_.back().fileOffset < 0 &&
        pieces_.back().memory.data() + pieces_.back().length == bytes.data()) {
      Piece& last = pieces_.back();
      last.length += bytes.size();
      last.memory = QByteArrayView(last.memory.data(), last.length);
    } else {
      pieces_.push_back({bytes, -1, bytes.size()});
    }
    size_ += bytes.size();
  }
  void AddFileRange(qint64 offset, qint64 length) {
    if (length <= 0) return;
    if (!pieces_.empty() && pieces_.back().fileOffset >= 0 &&
        pieces_.back().fileOffset + pieces_.back().length == offset)
      pieces_.back().length += length;
    else
      pieces_.push_back({{}, offset, length});
    size_ += length;
  }
  qint64 size() const { return size_; }

  // Into out, reading file ranges from in.
  void WriteTo(int out, int in, const QString& name) const {
    qint64 offset = 0;
    for (std::size_t next = 0; next < pieces_.size();) {
      if (pieces_[next].fileOffset >= 0) {
        const Piece& piece = pieces_[next++];
        CopyRange(in, piece.fileOffset, out, offset, piece.length, name);
        offset += piece.length;
        continue;
      }
      std::vector<iovec> vectors;
      for (; next < pieces_.size() && pieces_[next].fileOffset < 0; ++next)
        vectors.push_back({const_cast<char*>(pieces_[next].memory.data()),
                           static_cast<size_t>(pieces_[next].memory.size())});
      offset = WriteVectors(out, vectors, offset, name);
    }
  }
  void AppendTo(QByteArray& memory, int in, const QString& name) const {
    memory.clear();
    memory.reserve(size_);
    for (const Piece& piece : pieces_) {
      if (piece.fileOffset < 0) {
        memory.append(piece.memory);
        continue;
      }
      const qsizetype at = memory.size();
      memory.resize(at + piece.length);
      if (::pread(in, memory.data() + at, static_cast<size_t>(piece.length), piece.fileOffset) !=
          piece.length)
        throw Failure(QStringLiteral("The file \"%1\" cannot be read.").arg(name));
    }
  }

 private:
  // Bytes in memory, or (with a file offset) a range of the source file.
  struct Piece {
    QByteArrayView memory;
    qint64 fileOffset = -1;
    qint64 length = 0;
  };

  static qint64 WriteVectors(int fd, std::vector<iovec>& vectors, qint64 offset,
                             const QString& name) {
    std::size_t next = 0;
    while (next < vectors.size()) {
      const int count = static_cast<int>(std::min<std::size_t>(vectors.size() - next, IOV_MAX));
      const ssize_t wrote = ::pwritev(fd, vectors.data() + next, count, offset);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) FailWriting(name, wrote < 0 ? errno : ENOSPC);
      offset += wrote;
      // Past what was written; a piece written in part goes on from there.
      for (auto left = static_cast<size_t>(wrote); left > 0;) {
        iovec& vector = vectors[next];
        const size_t taken = std::min(left, vector.iov_len);
        vector.iov_base = static_cast<char*>(vector.iov_base) + taken;
        vector.iov_len -= taken;
        left -= taken;
        if (vector.iov_len == 0) ++next;
      }
    }
    return offset;
  }

  std::vector<Piece> pieces_;
  std::list<QByteArray> kept_;
  qint64 size_ = 0;
};

}  // namespace

std::optional<PlainZip> PlainZip::Read(const QByteArray& bytes) {
  PlainZip zip;
  zip.bytes_ = bytes;
  zip.size_ = bytes.size();
  if (!zip.Parse()) return std::nullopt;
  return zip;
}

std::optional<PlainZip> PlainZip::ReadFile(int fd, qint64 size) {
  PlainZip zip;
  zip.fd_ = fd;
  zip.size_ = size;
  if (!zip.Parse()) return std::nullopt;
  return zip;
}

QByteArray PlainZip::Bytes(qint64 offset, qint64 length) const {
  length = std::clamp<qint64>(std::min(length, size_ - offset), 0, size_);
  if (fd_ < 0) return QByteArray::fromRawData(bytes_.constData() + offset, length);
  QByteArray bytes(length, Qt::Uninitialized);
  qint64 done = 0;
  while (done < length) {
    const ssize_t got =
        ::pread(fd_, bytes.data() + done, static_cast<size_t>(length - done), offset + done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += got;
  }
  bytes.truncate(done);
  return bytes;
}

bool PlainZip::Parse() {
  // Where libzip looks for the end record: the longest comment and the
  // record's own size from the end, and a ZIP64 locator's before that.
  const qint64 tailStart = std::max<qint64>(0, size_ - kEndSize - kMaxComment - kLocatorSize);
  const QByteArray tail = Bytes(tailStart, size_ - tailStart);
  const qint64 endInTail = tail.size() == size_ - tailStart ? FindEnd(tail) : -1;
  if (endInTail < 0) return false;
  const char* record = tail.constData() + endInTail;
  const quint16 count = Get16(record + 10);
  const quint32 directorySize = Get32(record + 12);
  const quint32 directoryStart = Get32(record + 16);
  // One disk, no ZIP64, and the directory right before its end record.
  if (Get16(record + 4) != 0 || Get16(record + 6) != 0 || Get16(record + 8) != count ||
      count == 0 || count == kMore16 || directorySize == kMore32 || directoryStart == kMore32 ||
      qint64(directoryStart) + directorySize != tailStart + endInTail)
    return false;
  // The last directory record's end could read as a ZIP64 locator, which
  // libzip would follow to a directory elsewhere.
  if (endInTail >= kLocatorSize && Get32(record - kLocatorSize) == kZip64LocatorSignature)
    return false;
  comment_ = QByteArray(record + kEndSize, Get16(record + 20));
  if (HoldsSignature(comment_)) return false;
  directory_ = Bytes(directoryStart, directorySize);
  return directory_.size() == directorySize && ReadDirectory(count) &&
         CheckLocalHeaders(directoryStart);
}

bool PlainZip::ReadDirectory(qsizetype count) {
  entries_.reserve(count);
  qint64 at = 0;
  for (qsizetype i = 0; i < count; ++i) {
    if (!ReadEntry(at)) return false;
    at += entries_.back().record.size();
  }
  return at == directory_.size();
}

bool PlainZip::ReadEntry(qint64 at) {
  const qint64 directoryEnd = directory_.size();
  if (at + kCentralSize > directoryEnd) return false;
  const char* record = directory_.constData() + at;
  const quint16 extraLength = Get16(record + 30);
  const qint64 length = kCentralSize + Get16(record + 28) + extraLength + Get16(record + 32);
  if (Get32(record) != kCentralSignature || at + length > directoryEnd) return false;
  PlainZipEntry entry;
  entry.name = QByteArrayView(record + kCentralSize, Get16(record + 28));
  entry.flags = Get16(record + 8);
  entry.method = Get16(record + 10);
  entry.crc = Get32(record + 16);
  entry.compressedSize = Get32(record + 20);
  entry.size = Get32(record + 24);
  entry.start = Get32(record + 42);
  entry.record = QByteArrayView(record, length);
  const QByteArrayView comment =
      entry.record.sliced(kCentralSize + entry.name.size() + extraLength);
  // Stored and deflated only: libzip reads some methods otherwise than they
  // are stated (one stands for encryption and names the real method in an
  // extra field).
  if (entry.name.isEmpty() || (entry.flags & (kEncrypted | kStrongEncryption)) ||
      (entry.method != kStored && entry.method != kDeflated) || !ReadsAsItStands(entry.name) ||
      ((entry.flags & kUtf8Name) && !ReadsAsItStands(comment)) ||
      !PlainExtra(record + kCentralSize + entry.name.size(), extraLength) ||
      entry.compressedSize == kMore32 || entry.size == kMore32 || entry.start == kMore32 ||
      Get16(record + 34) != 0)
    return false;
  entries_.push_back(entry);
  return true;
}

// Entries one after another from the package's first byte, in the
// directory's order, each local header naming its entry and holding its data
// before the next one starts.
bool PlainZip::CheckLocalHeaders(qint64 directoryStart) {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    PlainZipEntry& entry = entries_[i];
    entry.end = i + 1 < entries_.size() ? entries_[i + 1].start : directoryStart;
    // Each entry ends where the next starts, so the first one's start, the
    // order and that none ends past the directory are left to check.
    if ((i == 0 && entry.start != 0) || entry.start + kLocalSize > entry.end ||
        entry.end > directoryStart)
      return false;
    // The header with room for the usual name and extra fields: one read,
    // which a file cut short meanwhile may not fill.
    QByteArray local =
        Bytes(entry.start, std::min<qint64>(kLocalSize + 256, entry.end - entry.start));
    if (local.size() < kLocalSize) return false;
    const quint16 nameLength = Get16(local.constData() + 26);
    const quint16 extraLength = Get16(local.constData() + 28);
    entry.dataStart = entry.start + kLocalSize + nameLength + extraLength;
    if (Get32(local.constData()) != kLocalSignature ||
        entry.dataStart + entry.compressedSize > entry.end ||
        !SameAsRecord(local.constData(), entry))
      return false;
    if (local.size() < kLocalSize + nameLength + extraLength)
      local = Bytes(entry.start, kLocalSize + nameLength + extraLength);
    if (local.size() < kLocalSize + nameLength + extraLength ||
        QByteArrayView(local.constData() + kLocalSize, nameLength) != entry.name ||
        !PlainExtra(local.constData() + kLocalSize + nameLength, extraLength))
      return false;
    // Where a Unicode-Path field names the entry, the local header's must
    // name it alike: a strict reader compares the two.
    const QByteArrayView centralExtra =
        entry.record.sliced(kCentralSize + entry.name.size(), Get16(entry.record.data() + 30));
    if (UnicodePathName(entry.name, centralExtra) !=
        UnicodePathName(entry.name,
                        QByteArrayView(local).sliced(kLocalSize + nameLength, extraLength)))
      return false;
  }
  return true;
}

std::optional<QByteArray> PlainZip::Content(const PlainZipEntry& entry, qint64 limit) const {
  if (entry.size > limit || entry.compressedSize > limit) return std::nullopt;
  const QByteArray stored = StoredData(entry);
  if (entry.method == kDeflated) return InflateExactly(stored, entry.size, entry.crc);
  if (entry.method != kStored || entry.size != entry.compressedSize ||
      stored.size() != entry.size || Crc32(stored) != entry.crc)
    return std::nullopt;
  // Its own copy: a package's bytes may be borrowed.
  return QByteArray(stored.constData(), stored.size());
}

void PlainZip::Write(const Edits& edits, int fd, QByteArray* memory, const QString& name) const {
  Pieces pieces;
  QByteArray directory;
  quint16 written = 0;
  // A new entry: its local header and data now, its directory record later.
  const auto addNew = [&](const NewEntry& added, const PlainZipEntry* old) {
    const Packed packed = Pack(added.data, name);
    const QByteArrayView entryName = old ? old->name : QByteArrayView(added.name);
    // A replaced entry keeps its time unless given one; an added one has now.
    const std::pair<quint16, quint16> time =
        added.modified ? DosTime(*added.modified)
        : old          ? std::pair(Get16(old->record.data() + 12), Get16(old->record.data() + 14))
                       : DosTime(std::time(nullptr));
    const auto offset = static_cast<quint32>(pieces.size());
    const quint16 needed = packed.method == kDeflated ? 20 : 10;
    const bool utf8 = std::any_of(entryName.begin(), entryName.end(),
                                  [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    const quint16 flags = utf8 ? kUtf8Name : 0;
    // The fields a local header and a directory record share, in the same
    // order: version needed, flags, method, time, date, CRC, sizes, name length.
    const auto putShared = [&](char* at) {
      Put16(at, needed);
      Put16(at + 2, flags);
      Put16(at + 4, packed.method);
      Put16(at + 6, time.first);
      Put16(at + 8, time.second);
      Put32(at + 10, packed.crc);
      Put32(at + 14, static_cast<quint32>(packed.data.size()));
      Put32(at + 18, packed.size);
      Put16(at + 22, static_cast<quint16>(entryName.size()));
    };
    // A replaced entry keeps the Unicode-Path field its record has: a reader
    // that goes by such fields then finds the new data under the name it
    // found the old data, and no two entries of one name.
    const QByteArray kept = old ? UnicodePathField(*old) : QByteArray();
    QByteArray local(kLocalSize, '\0');
    Put32(local.data(), kLocalSignature);
    putShared(local.data() + 4);
    Put16(local.data() + 28, static_cast<quint16>(kept.size()));
    local.append(entryName).append(kept);
    pieces.Add(pieces.Keep(std::move(local)));
    pieces.Add(pieces.Keep(packed.data));
    // The record: a replaced entry keeps its attributes and comment, and
    // loses its other extra fields, which may hold the old data's times.
    QByteArray record(kCentralSize, '\0');
    if (old)
      std::memcpy(record.data(), old->record.data(), kCentralSize);
    else
      Put16(record.data() + 4, (3 << 8) | 20);  // made on Unix
    Put32(record.data(), kCentralSignature);
    putShared(record.data() + 6);
    Put16(record.data() + 30, static_cast<quint16>(kept.size()));
    if (!old) Put32(record.data() + 38, quint32(0100644) << 16);
    Put32(record.data() + 42, offset);
    record.append(entryName).append(kept);
    if (old) record.append(old->record.last(Get16(old->record.data() + 32)));
    directory.append(record);
    ++written;
  };

  for (qsizetype i = 0; i < qsizetype(entries_.size()); ++i) {
    const PlainZipEntry& entry = entries_[static_cast<std::size_t>(i)];
    if (std::find(edits.leftOut.begin(), edits.leftOut.end(), i) != edits.leftOut.end()) continue;
    const auto replacement = std::find_if(edits.entries.begin(), edits.entries.end(),
                                          [i](const NewEntry& e) { return e.replaces == i; });
    if (replacement != edits.entries.end()) {
      addNew(*replacement, &entry);
      continue;
    }
    const qint64 offset = pieces.size();
    if (fd_ < 0)
      pieces.Add(QByteArrayView(bytes_.constData() + entry.start, entry.end - entry.start));
    else
      pieces.AddFileRange(entry.start, entry.end - entry.start);
    const qsizetype at = directory.size();
    directory.append(entry.record);
    Put32(directory.data() + at + 42, static_cast<quint32>(offset));
    ++written;
  }
  for (const NewEntry& added : edits.entries)
    if (added.replaces < 0) addNew(added, nullptr);

  if (pieces.size() + directory.size() >= qint64(kMore32) || written == kMore16)
    throw Failure(
        QStringLiteral("The file \"%1\" cannot be written: it would be too large.").arg(name));
  QByteArray end(kEndSize, '\0');
  Put32(end.data(), kEndSignature);
  Put16(end.data() + 8, written);
  Put16(end.data() + 10, written);
  Put32(end.data() + 12, static_cast<quint32>(directory.size()));
  Put32(end.data() + 16, static_cast<quint32>(pieces.size()));
  Put16(end.data() + 20, static_cast<quint16>(comment_.size()));
  end.append(comment_);
  pieces.Add(pieces.Keep(std::move(directory)));
  pieces.Add(pieces.Keep(std::move(end)));
  if (memory)
    pieces.AppendTo(*memory, fd_, name);
  else
    pieces.WriteTo(fd, fd_, name);
}

}  // namespace vm::engines::builtin
