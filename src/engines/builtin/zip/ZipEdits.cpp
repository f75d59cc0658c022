#include "engines/builtin/zip/ZipEdits.h"

#include "engines/builtin/zip/Limits.h"
#include "engines/builtin/zip/ZipSources.h"

namespace vm::engines::builtin {
namespace {

// A new entry's data: stored, or deflated here.
zip_source_t* NewEntrySource(zip_t* archive, const QByteArray& bytes, bool store,
                             std::time_t modified, Buffers& buffers) {
  if (store) {
    buffers.push_back(bytes);
    return zip_source_buffer(archive, buffers.back().constData(),
                             static_cast<zip_uint64_t>(buffers.back().size()), 0);
  }
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = MakeDeflatedSource(bytes, modified, &error);
  zip_error_fini(&error);
  return source;
}

// Stored entries must say so; libzip would deflate them otherwise.
bool SetStoredAndTime(zip_t* archive, zip_uint64_t index, bool store, std::time_t modified) {
  if (store && zip_set_file_compression(archive, index, ZIP_CM_STORE, 0) != 0) return false;
  return zip_file_set_mtime(archive, index, modified, 0) == 0;
}

}  // namespace

// An entry's time, or now when it has none.
std::time_t TimeOf(zip_t* archive, qint64 index) {
  zip_stat_t stat;
  if (index >= 0 && zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &stat) == 0 &&
      (stat.valid & ZIP_STAT_MTIME))
    return stat.mtime;
  return std::time(nullptr);
}

// A new entry, at the end. False (the archive's error set) on failure.
bool AddEntry(zip_t* archive, const char* name, const QByteArray& bytes, Buffers& buffers,
              std::time_t modified) {
  const bool store = bytes.size() <= kStoreXmlUpTo;
  zip_source_t* source = NewEntrySource(archive, bytes, store, modified, buffers);
  const zip_int64_t added = source ? zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8) : -1;
  if (added < 0) {
    if (source) zip_source_free(source);
    return false;
  }
  return SetStoredAndTime(archive, static_cast<zip_uint64_t>(added), store, modified);
}

// New data for an entry, in its place and with its name; it keeps its time
// unless given one. False (the archive's error set) on failure.
bool ReplaceEntry(zip_t* archive, qint64 index, const QByteArray& bytes, Buffers& buffers,
                  std::optional<std::time_t> modified) {
  const auto at = static_cast<zip_uint64_t>(index);
  const std::time_t time = modified.value_or(TimeOf(archive, index));
  // libzip 1.7 cannot store new data in place of stored data: a replaced
  // entry is marked for its default compression, and asking for storing,
  // which the entry had, takes back only the mark. Such data is deflated.
  zip_stat_t stat;
  const bool wasStored = zip_stat_index(archive, at, 0, &stat) == 0 &&
                         (stat.valid & ZIP_STAT_COMP_METHOD) && stat.comp_method == ZIP_CM_STORE;
  const bool store = bytes.size() <= kStoreXmlUpTo && !wasStored;
  zip_source_t* source = NewEntrySource(archive, bytes, store, time, buffers);
  if (!source || zip_file_replace(archive, at, source, 0) != 0) {
    if (source) zip_source_free(source);
    return false;
  }
  // Extra fields may hold the old data's time stamps.
  zip_file_extra_field_delete(archive, at, ZIP_EXTRA_FIELD_ALL, ZIP_FL_LOCAL | ZIP_FL_CENTRAL);
  return SetStoredAndTime(archive, at, store, time);
}

}  // namespace vm::engines::builtin
