/*
 * Provides two libzip function sources. FileTarget collects archive output in a memory buffer and
 * writes it to a descriptor the caller owns, using pwrite at explicit offsets; a seek back to
 * patch a header either lands inside the buffer or forces a flush. Deflater keeps one raw deflate
 * stream per thread and resets it for each entry. MakeDeflatedSource deflates the bytes and
 * computes their CRC-32 up front, then wraps the result in DeflatedSource, whose stat reports
 * method, sizes and CRC. Each source object deletes itself on ZIP_SOURCE_FREE, so once
 * zip_source_function_create succeeds libzip holds it; the factories delete it only when creation
 * fails.
 */
#include "office/builtin/ZipSources.h"

#include <unistd.h>
#include <zlib.h>

#include <QByteArray>
#include <cerrno>
#include <cstring>
#include <optional>

namespace vm::office::builtin {
namespace {

// libzip writes many small pieces (headers, directory entries) and now and
// then seeks back to finish a header; a buffer keeps that to few system calls.
class FileTarget {
 public:
  // error_ must be initialised before any command arrives, since the SEEK, STAT and WRITE failures
  // record into it and ZIP_SOURCE_ERROR reads it back.
  explicit FileTarget(int fd) : fd_(fd) { zip_error_init(&error_); }
  ~FileTarget() { zip_error_fini(&error_); }

  // Static trampoline for libzip's C callback; userdata is the FileTarget handed to
  // zip_source_function_create.
  static zip_int64_t Callback(void* userdata, void* data, zip_uint64_t length,
                              zip_source_cmd_t command) {
    return static_cast<FileTarget*>(userdata)->Handle(data, length, command);
  }

 private:
  // The limit is checked before an append, not after, so the buffer can pass it by one write: a
  // 200 KiB buffer takes a 100 KiB write and grows to 300 KiB, and the next write flushes it
  // first.
  static constexpr qsizetype kFlushAt = 256 * 1024;

  zip_int64_t Handle(void* data, zip_uint64_t length, zip_source_cmd_t command) {
    switch (command) {
      case ZIP_SOURCE_SUPPORTS:
        // Listing the write-side commands is what lets libzip use this source as the archive's
        // destination.
        return zip_source_make_command_bitmap(
            ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
            ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS,
            ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_COMMIT_WRITE, ZIP_SOURCE_ROLLBACK_WRITE,
            ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE, -1);
      // The file starts empty: there is nothing to read.
      case ZIP_SOURCE_OPEN:
      case ZIP_SOURCE_CLOSE:
      case ZIP_SOURCE_READ:
      case ZIP_SOURCE_TELL:
      case ZIP_SOURCE_REMOVE:
        return 0;
      case ZIP_SOURCE_SEEK:
        // Validated against an empty source (position 0, length 0), so only a seek to offset 0
        // succeeds; any other seek fails and records the error.
        return zip_source_seek_compute_offset(0, 0, data, length, &error_) < 0 ? -1 : 0;
      case ZIP_SOURCE_STAT: {
        auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &error_);
        if (!stat) return -1;
        zip_stat_init(stat);
        // A valid size of 0 matches the empty read side.
        stat->size = 0;
        stat->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_ERROR:
        // Copies the last recorded error into libzip's buffer.
        return zip_error_to_data(&error_, data, length);
      case ZIP_SOURCE_FREE:
        // libzip sends nothing after FREE; the object must not be used after this line.
        delete this;
        return 0;
      case ZIP_SOURCE_BEGIN_WRITE:
        // Each write session restarts at offset 0 with an empty buffer; the file itself is not
        // truncated here.
        position_ = end_ = bufferStart_ = 0;
        buffer_.clear();
        return 0;
      case ZIP_SOURCE_WRITE:
        return Write(static_cast<const char*>(data), length);
      case ZIP_SOURCE_SEEK_WRITE: {
        // Computed against position_ and end_, so a seek relative to the end lands after the
        // furthest byte written so far, whether or not that byte is still in the buffer.
        const zip_int64_t offset =
            zip_source_seek_compute_offset(static_cast<zip_uint64_t>(position_),
                                           static_cast<zip_uint64_t>(end_), data, length, &error_);
        if (offset < 0) return -1;
        position_ = offset;
        return 0;
      }
      case ZIP_SOURCE_TELL_WRITE:
        // The logical position, which counts bytes still buffered.
        return position_;
      case ZIP_SOURCE_COMMIT_WRITE:
        // Commit only writes out what is still buffered; flushing fd to disk and closing it stay
        // with the caller, who owns fd.
        return Flush() ? 0 : -1;
      case ZIP_SOURCE_ROLLBACK_WRITE:
        // Drops unflushed bytes only; whatever Flush already wrote remains in fd.
        buffer_.clear();
        return 0;
      default:
        // Every other command is refused with ZIP_ER_OPNOTSUPP.
        zip_error_set(&error_, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }

  // There are three cases. A write that lies wholly inside the buffered span overwrites it in
  // place. A write that starts at the buffer's end, while the buffer is below kFlushAt, is
  // appended. Anything else flushes first and starts a new span at position_. Example:
  // bufferStart_ 0, 100 bytes buffered; seeking to 30 and writing 16 bytes copies into bytes 30 to
  // 46. Seeking to 30 and writing 80 bytes flushes all 100 bytes, starts the buffer at 30, and
  // pwrite later overwrites the file there.
  zip_int64_t Write(const char* data, zip_uint64_t length) {
    const qint64 bufferEnd = bufferStart_ + buffer_.size();
    const auto size = static_cast<qsizetype>(length);
    // The whole write must fit. A write that runs past the buffer's end goes to the other branch,
    // even if it starts inside the buffer.
    if (position_ >= bufferStart_ && position_ + size <= bufferEnd) {
      // Finishing a header written earlier.
      std::memcpy(buffer_.data() + (position_ - bufferStart_), data, length);
    } else {
      // Flushing before any jump keeps the buffer one contiguous span beginning at bufferStart_,
      // which Flush relies on when it pwrites there.
      if (position_ != bufferEnd || buffer_.size() >= kFlushAt) {
        if (!Flush()) return -1;
        bufferStart_ = position_;
      }
      buffer_.append(data, size);
    }
    position_ += size;
    // end_ is the furthest byte ever written, so seeking back to finish a header leaves it
    // unchanged.
    end_ = std::max(end_, position_);
    return static_cast<zip_int64_t>(length);
  }

  // Loops until the whole buffer is written, because pwrite may write less than asked. On success
  // bufferStart_ moves past the written bytes, so the next append continues at the same file
  // offset.
  bool Flush() {
    qsizetype done = 0;
    while (done < buffer_.size()) {
      const ssize_t wrote =
          ::pwrite(fd_, buffer_.constData() + done, static_cast<size_t>(buffer_.size() - done),
                   static_cast<off_t>(bufferStart_ + done));
      // A write interrupted by a signal is retried without being counted as a failure.
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) {
        // A write of zero bytes sets no errno, so ENOSPC is reported in its place.
        zip_error_set(&error_, ZIP_ER_WRITE, wrote < 0 ? errno : ENOSPC);
        return false;
      }
      done += wrote;
    }
    bufferStart_ += buffer_.size();
    buffer_.resize(0);  // keeps the allocation for what comes next
    return true;
  }

  int fd_;
  zip_error_t error_;
  QByteArray buffer_;
  qint64 bufferStart_ = 0;  // where the buffer goes in the file
  qint64 position_ = 0;
  qint64 end_ = 0;
};

// Deflate streams are costly to set up and cheap to reset.
class Deflater {
 public:
  Deflater() {
    // The fastest level, and a small hash table, which every reset clears: the
    // entries deflated here are a few kilobytes, and a better ratio saves
    // nothing worth the time.
    ok_ =
        deflateInit2(&stream_, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 4, Z_DEFAULT_STRATEGY) == Z_OK;
  }
  ~Deflater() {
    if (ok_) deflateEnd(&stream_);
  }
  // Raw deflate data, as a ZIP entry holds it; empty when zlib failed.
  std::optional<QByteArray> Deflate(const QByteArray& bytes) {
    // The reset lets one stream serve every entry on this thread, with no state carried between
    // entries.
    if (!ok_ || deflateReset(&stream_) != Z_OK) return std::nullopt;
    // deflateBound is the worst case for one-shot compression, so a single Z_FINISH call has room
    // to finish; any other result is treated as failure.
    QByteArray out(static_cast<qsizetype>(deflateBound(&stream_, static_cast<uLong>(bytes.size()))),
                   Qt::Uninitialized);
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    stream_.avail_in = static_cast<uInt>(bytes.size());
    stream_.next_out = reinterpret_cast<Bytef*>(out.data());
    stream_.avail_out = static_cast<uInt>(out.size());
    if (deflate(&stream_, Z_FINISH) != Z_STREAM_END) return std::nullopt;
    // total_out counts from the last reset, so it is this entry's compressed length.
    out.truncate(static_cast<qsizetype>(stream_.total_out));
    return out;
  }

 private:
  z_stream stream_{};
  bool ok_ = false;
};

// Hands libzip data that is already deflated; its stat says so (method, size
// and CRC), so libzip copies the bytes as they are.
class DeflatedSource {
 public:
  // size is the uncompressed length and goes into stat->size; deflated_.size() becomes comp_size.
  DeflatedSource(QByteArray deflated, qint64 size, uLong crc, std::time_t modified)
      : deflated_(std::move(deflated)), size_(size), crc_(crc), modified_(modified) {
    zip_error_init(&error_);
  }
  ~DeflatedSource() { zip_error_fini(&error_); }

  static zip_int64_t Callback(void* userdata, void* data, zip_uint64_t length,
                              zip_source_cmd_t command) {
    return static_cast<DeflatedSource*>(userdata)->Handle(data, length, command);
  }

 private:
  zip_int64_t Handle(void* data, zip_uint64_t length, zip_source_cmd_t command) {
    switch (command) {
      case ZIP_SOURCE_OPEN:
        // Rewinds, so each open reads the entry from its first byte.
        offset_ = 0;
        return 0;
      case ZIP_SOURCE_READ: {
        const auto count =
            std::min<qint64>(static_cast<qint64>(length), deflated_.size() - offset_);
        std::memcpy(data, deflated_.constData() + offset_, static_cast<size_t>(count));
        offset_ += count;
        return count;
      }
      case ZIP_SOURCE_CLOSE:
        return 0;
      case ZIP_SOURCE_STAT: {
        auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &error_);
        if (!stat) return -1;
        zip_stat_init(stat);
        stat->size = static_cast<zip_uint64_t>(size_);
        stat->comp_size = static_cast<zip_uint64_t>(deflated_.size());
        stat->comp_method = ZIP_CM_DEFLATE;
        stat->crc = static_cast<zip_uint32_t>(crc_);
        stat->mtime = modified_;
        // These valid bits declare the data deflated with a known CRC and size; libzip reads these
        // fields when it writes the entry.
        stat->valid |= ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC |
                       ZIP_STAT_MTIME;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&error_, data, length);
      case ZIP_SOURCE_FREE:
        delete this;
        return 0;
      case ZIP_SOURCE_SUPPORTS:
        // No SEEK or TELL is offered, so the data can only be read from front to back.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              -1);
      default:
        zip_error_set(&error_, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }

  QByteArray deflated_;
  qint64 size_;
  uLong crc_;
  std::time_t modified_;
  qint64 offset_ = 0;
  zip_error_t error_;
};

}  // namespace

zip_source_t* MakeDeflatedSource(const QByteArray& bytes, std::time_t modified,
                                 zip_error_t* error) {
  // thread_local gives concurrent callers separate streams. Each stream lives until its thread
  // exits and is reset, not rebuilt, for every entry.
  static thread_local Deflater deflater;
  std::optional<QByteArray> deflated = deflater.Deflate(bytes);
  if (!deflated) {
    zip_error_set(error, ZIP_ER_ZLIB, 0);
    return nullptr;
  }
  // The CRC is over the uncompressed bytes, starting from the initial value that crc32(0, nullptr,
  // 0) returns.
  const uLong crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.constData()),
                          static_cast<uInt>(bytes.size()));
  auto* source = new DeflatedSource(std::move(*deflated), bytes.size(), crc, modified);
  zip_source_t* made = zip_source_function_create(&DeflatedSource::Callback, source, error);
  // Creation failed, so libzip never took the object and FREE will not come; it is deleted here
  // instead.
  if (!made) delete source;
  return made;
}

zip_source_t* MakeZipFileTarget(int fd, zip_error_t* error) {
  // The target never closes fd; its destructor frees only the error record.
  auto* target = new FileTarget(fd);
  zip_source_t* source = zip_source_function_create(&FileTarget::Callback, target, error);
  if (!source) delete target;
  return source;
}

}  // namespace vm::office::builtin
