/*
 * libzip sources and zlib helpers for writing packages. RewritableSource sits over a package's
 * input source: reads pass through to it, or read as empty when there is none, while writes gather
 * in a buffer that pwrite puts into the descriptor, or go into a QByteArray, wherever WriteTo last
 * set them. This lets libzip rewrite the package it opened over that same source. DeflatedSource
 * hands libzip data deflated here, with a stat giving method, sizes, CRC and time. Deflater and
 * Inflater each keep one zlib stream per thread and reset it for each call.
 */
#include "engines/builtin/zip/ZipSources.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <QByteArray>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

namespace vm::engines::builtin {

// libzip writes many small pieces (headers, directory entries) and now and
// then seeks back to finish a header; a buffer keeps that to few system calls.
// Reads come from the package as it stands (or from nothing, for a new
// archive), so that libzip can rewrite a package it opened over this source.
class RewritableSource {
 public:
  // Owns input: the destructor frees it.
  explicit RewritableSource(zip_source_t* input) : input_(input) { zip_error_init(&error_); }
  ~RewritableSource() {
    if (input_) zip_source_free(input_);
    zip_error_fini(&error_);
  }

  // libzip passes back the object as userdata; every command goes to Handle.
  static zip_int64_t Callback(void* userdata, void* data, zip_uint64_t length,
                              zip_source_cmd_t command) {
    return static_cast<RewritableSource*>(userdata)->Handle(data, length, command);
  }

  // Handle checks memory_ first, so a non-null memory wins over fd.
  void WriteTo(int fd, QByteArray* memory) {
    fd_ = fd;
    memory_ = memory;
  }

 private:
  // 1 MiB; a buffer this full is flushed before more is added.
  static constexpr size_t kFlushAt = 1024 * 1024;

  zip_int64_t Handle(void* data, zip_uint64_t length, zip_source_cmd_t command) {
    switch (command) {
      case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(
            ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
            ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS,
            ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_COMMIT_WRITE, ZIP_SOURCE_ROLLBACK_WRITE,
            ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE, -1);
      case ZIP_SOURCE_OPEN:
      case ZIP_SOURCE_CLOSE:
      case ZIP_SOURCE_READ:
      case ZIP_SOURCE_SEEK:
      case ZIP_SOURCE_TELL:
      case ZIP_SOURCE_STAT:
        // With no input, every read command answers as for an empty archive.
        return input_ ? Read(data, length, command) : ReadNothing(data, length, command);
      case ZIP_SOURCE_REMOVE:
        // Nothing is removed: writes go over the same file in place.
        return 0;
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&error_, data, length);
      case ZIP_SOURCE_FREE:
        // Sent last, when libzip frees the source; the object must not be touched afterwards.
        delete this;
        return 0;
      case ZIP_SOURCE_BEGIN_WRITE:
        // Each write starts at offset 0 with an empty buffer; memory is emptied too, so a rewrite
        // into it holds only what libzip writes now.
        position_ = end_ = bufferStart_ = 0;
        buffer_.clear();
        if (memory_) memory_->clear();
        return 0;
      case ZIP_SOURCE_WRITE:
        return memory_ ? WriteToMemory(static_cast<const char*>(data), length)
                       : Write(static_cast<const char*>(data), length);
      case ZIP_SOURCE_SEEK_WRITE: {
        // Resolves the offset against the current position and the furthest byte written; libzip
        // seeks back this way to finish a header.
        const zip_int64_t offset =
            zip_source_seek_compute_offset(static_cast<zip_uint64_t>(position_),
                                           static_cast<zip_uint64_t>(end_), data, length, &error_);
        if (offset < 0) return -1;
        position_ = offset;
        return 0;
      }
      case ZIP_SOURCE_TELL_WRITE:
        return position_;
      case ZIP_SOURCE_COMMIT_WRITE:
        // Writes out the buffered tail; memory needs no flush.
        return memory_ || Flush() ? 0 : -1;
      case ZIP_SOURCE_ROLLBACK_WRITE:
        // Only the unflushed buffer is dropped; bytes already put into the file stay there.
        buffer_.clear();
        return 0;
      default:
        zip_error_set(&error_, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }

  // The package's own bytes, as the source under this one has them.
  zip_int64_t Read(void* data, zip_uint64_t length, zip_source_cmd_t command) {
    zip_int64_t result = 0;
    switch (command) {
      case ZIP_SOURCE_OPEN:
        result = zip_source_open(input_);
        break;
      case ZIP_SOURCE_CLOSE:
        result = zip_source_close(input_);
        break;
      case ZIP_SOURCE_READ:
        result = zip_source_read(input_, data, length);
        break;
      case ZIP_SOURCE_SEEK: {
        auto* args = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, length, &error_);
        if (!args) return -1;
        result = zip_source_seek(input_, args->offset, args->whence);
        break;
      }
      case ZIP_SOURCE_TELL:
        result = zip_source_tell(input_);
        break;
      default: {  // ZIP_SOURCE_STAT
        auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &error_);
        if (!stat) return -1;
        if (zip_source_stat(input_, stat) < 0) break;
        return sizeof(zip_stat_t);
      }
    }
    // The inner source's error is copied so that ZIP_SOURCE_ERROR on this source reports it.
    if (result < 0) {
      zip_error_t* inner = zip_source_error(input_);
      zip_error_set(&error_, zip_error_code_zip(inner), zip_error_code_system(inner));
    }
    return result;
  }

  // A new archive starts empty: there is nothing to read.
  zip_int64_t ReadNothing(void* data, zip_uint64_t length, zip_source_cmd_t command) {
    // A seek is computed against a length of zero.
    if (command == ZIP_SOURCE_SEEK)
      return zip_source_seek_compute_offset(0, 0, data, length, &error_) < 0 ? -1 : 0;
    // OPEN, CLOSE and TELL succeed, and READ reports end of data at once.
    if (command != ZIP_SOURCE_STAT) return 0;
    auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &error_);
    if (!stat) return -1;
    zip_stat_init(stat);
    stat->size = 0;
    // An empty archive has size zero, and says so.
    stat->valid |= ZIP_STAT_SIZE;
    return sizeof(zip_stat_t);
  }

  zip_int64_t WriteToMemory(const char* data, zip_uint64_t length) {
    const auto size = static_cast<qsizetype>(length);
    // Grows memory zero-filled when a write runs past its end: at position 10 a 4-byte write into
    // 12 bytes resizes it to 14.
    if (position_ + size > memory_->size()) memory_->resize(position_ + size, '\0');
    std::memcpy(memory_->data() + position_, data, length);
    position_ += size;
    end_ = std::max(end_, position_);
    return static_cast<zip_int64_t>(length);
  }

  // The buffer covers bufferStart_ up to bufferEnd. Say it starts at 0 holding 100 bytes: a seek
  // to 30 and a 20-byte write are copied over bytes 30 to 49 in place; a write at 100 is appended.
  // A write anywhere else, or once the buffer holds 1 MiB, flushes the buffer and starts a new one
  // at the position written.
  zip_int64_t Write(const char* data, zip_uint64_t length) {
    const qint64 bufferEnd = bufferStart_ + static_cast<qint64>(buffer_.size());
    const auto size = static_cast<qsizetype>(length);
    if (position_ >= bufferStart_ && position_ + size <= bufferEnd) {
      // Finishing a header written earlier.
      std::memcpy(buffer_.data() + (position_ - bufferStart_), data, length);
    } else {
      if (position_ != bufferEnd || buffer_.size() >= kFlushAt) {
        // Taken before Flush, which moves bufferStart_ past the bytes just written.
        const qint64 start = bufferStart_;
        if (!Flush()) return -1;
        // A large file goes to disk while the rest is written: the flush at
        // the end then waits for its tail only.
        ::sync_file_range(fd_, start, bufferStart_ - start, SYNC_FILE_RANGE_WRITE);
        // A flushed buffer ends where the old one did; the new one begins where this write goes,
        // which may be elsewhere after a seek.
        bufferStart_ = position_;
      }
      buffer_.insert(buffer_.end(), data, data + size);
    }
    position_ += size;
    end_ = std::max(end_, position_);
    return static_cast<zip_int64_t>(length);
  }

  // Loops until the whole buffer is written, retrying on EINTR; a write of zero bytes is reported
  // as ENOSPC, since errno says nothing then.
  bool Flush() {
    size_t done = 0;
    while (done < buffer_.size()) {
      const ssize_t wrote = ::pwrite(fd_, buffer_.data() + done, buffer_.size() - done,
                                     static_cast<off_t>(bufferStart_ + done));
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) {
        zip_error_set(&error_, ZIP_ER_WRITE, wrote < 0 ? errno : ENOSPC);
        return false;
      }
      done += static_cast<size_t>(wrote);
    }
    bufferStart_ += static_cast<qint64>(buffer_.size());
    buffer_.clear();  // keeps the allocation for what comes next
    return true;
  }

  // Null for a new archive.
  zip_source_t* input_;
  int fd_ = -1;
  QByteArray* memory_ = nullptr;
  zip_error_t error_;
  std::vector<char> buffer_;  // a plain vector: QByteArray's append costs more than the copy
  qint64 bufferStart_ = 0;    // where the buffer goes in the file
  // Where the next write goes.
  qint64 position_ = 0;
  // One past the furthest byte written so far, against which seeks from the end are computed.
  qint64 end_ = 0;
};

namespace {

// Deflate streams are costly to set up and cheap to reset.
class Deflater {
 public:
  // Negative window bits give raw deflate data, with no zlib header or trailer; 4 is the memory
  // level.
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
    // A stream that failed to initialise makes every call return none.
    if (!ok_ || deflateReset(&stream_) != Z_OK) return std::nullopt;
    // deflateBound leaves room for all output, so a single Z_FINISH call must end the stream;
    // anything else is a failure.
    QByteArray out(static_cast<qsizetype>(deflateBound(&stream_, static_cast<uLong>(bytes.size()))),
                   Qt::Uninitialized);
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    stream_.avail_in = static_cast<uInt>(bytes.size());
    stream_.next_out = reinterpret_cast<Bytef*>(out.data());
    stream_.avail_out = static_cast<uInt>(out.size());
    if (deflate(&stream_, Z_FINISH) != Z_STREAM_END) return std::nullopt;
    out.truncate(static_cast<qsizetype>(stream_.total_out));
    return out;
  }

 private:
  z_stream stream_{};
  bool ok_ = false;
};

// Like the deflater: setting up an inflate stream costs more than inflating
// a small meta.xml or manifest.
class Inflater {
 public:
  // Raw inflate, matching the raw data ZIP entries hold.
  Inflater() { ok_ = inflateInit2(&stream_, -MAX_WBITS) == Z_OK; }
  ~Inflater() {
    if (ok_) inflateEnd(&stream_);
  }
  std::optional<QByteArray> Inflate(QByteArrayView deflated, qint64 size, quint32 crc) {
    if (!ok_ || inflateReset(&stream_) != Z_OK) return std::nullopt;
    // One byte more than promised, so that data that runs on shows.
    QByteArray out(static_cast<qsizetype>(size + 1), Qt::Uninitialized);
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.constData()));
    stream_.avail_in = static_cast<uInt>(deflated.size());
    stream_.next_out = reinterpret_cast<Bytef*>(out.data());
    stream_.avail_out = static_cast<uInt>(out.size());
    if (inflate(&stream_, Z_FINISH) != Z_STREAM_END || stream_.total_out != uLong(size))
      return std::nullopt;
    out.truncate(static_cast<qsizetype>(size));
    // The size alone does not prove the data; the CRC must match too.
    if (Crc32(out) != crc) return std::nullopt;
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
  // Takes the deflated bytes; size and crc describe the data as it reads once inflated.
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
        // Each open rewinds, so libzip can read the data again.
        offset_ = 0;
        return 0;
      case ZIP_SOURCE_READ: {
        // Returns 0 once all the deflated bytes are read.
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
        // The entry gets the time the caller gave rather than libzip's choice.
        stat->mtime = modified_;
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
        // No seek is offered, so libzip reads the data once from the start.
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

std::optional<QByteArray> DeflateRaw(const QByteArray& bytes) {
  // One stream per thread, set up on first use and reset for each call.
  static thread_local Deflater deflater;
  return deflater.Deflate(bytes);
}

quint32 Crc32(QByteArrayView bytes) {
  // crc32 with a null buffer gives zlib's starting value; crc32_z takes the length as a z_size_t.
  return static_cast<quint32>(crc32_z(crc32(0, nullptr, 0),
                                      reinterpret_cast<const Bytef*>(bytes.data()),
                                      static_cast<z_size_t>(bytes.size())));
}

zip_source_t* MakeDeflatedSource(const QByteArray& bytes, std::time_t modified,
                                 zip_error_t* error) {
  std::optional<QByteArray> deflated = DeflateRaw(bytes);
  if (!deflated) {
    // A zlib failure is reported in error as ZIP_ER_ZLIB.
    zip_error_set(error, ZIP_ER_ZLIB, 0);
    return nullptr;
  }
  // The CRC is of the data as it reads, not as deflated.
  const uLong crc = Crc32(bytes);
  auto* source = new DeflatedSource(std::move(*deflated), bytes.size(), crc, modified);
  zip_source_t* made = zip_source_function_create(&DeflatedSource::Callback, source, error);
  // When creation succeeds, the libzip source owns the object and deletes it on ZIP_SOURCE_FREE.
  if (!made) delete source;
  return made;
}

std::optional<QByteArray> InflateExactly(QByteArrayView deflated, qint64 size, quint32 crc) {
  // One inflate stream per thread, as DeflateRaw keeps its deflater.
  static thread_local Inflater inflater;
  return inflater.Inflate(deflated, size, crc);
}

// made is set only on success; it lets the caller choose through WriteTo where the rewritten
// package goes. The object lives until libzip frees the returned source.
zip_source_t* MakeRewritableSource(zip_source_t* input, RewritableSource** made,
                                   zip_error_t* error) {
  auto* rewritable = new RewritableSource(input);
  zip_source_t* source = zip_source_function_create(&RewritableSource::Callback, rewritable, error);
  if (!source) {
    delete rewritable;  // frees input too
    return nullptr;
  }
  *made = rewritable;
  return source;
}

void WriteTo(RewritableSource* source, int fd, QByteArray* memory) { source->WriteTo(fd, memory); }

}  // namespace vm::engines::builtin
