#pragma once
// Breaks the settings store for the lifetime of a scope, the ways a user's
// store breaks, and mends it afterwards. Permissions do not stop root, so as
// root the store is broken by a path conflict (a file where the folder must be,
// a folder where the file must be) or a full tmpfs mounted over its folder.
#include <QByteArray>
#include <QString>
#include <ostream>

namespace vm::test {

enum class StoreFault {
  FolderIsAFile,   // any user: the store's folder cannot be made
  FileIsAFolder,   // any user: the store can be neither read nor written
  FileReadOnly,    // not as root: the file is 0400
  FolderReadOnly,  // not as root: the folder is 0500
  FileUnreadable,  // not as root: the file is 0000
  DiskFull,        // as root only: a full 64 KiB tmpfs holds the folder and file
};

const char* NameOf(StoreFault fault);
inline void PrintTo(StoreFault fault, std::ostream* out) { *out << NameOf(fault); }

// What the scope stores before it breaks the store, where a file can be made.
extern const QByteArray kStored;

class BrokenSettingsScope {
 public:
  explicit BrokenSettingsScope(StoreFault fault);
  ~BrokenSettingsScope();
  BrokenSettingsScope(const BrokenSettingsScope&) = delete;
  BrokenSettingsScope& operator=(const BrokenSettingsScope&) = delete;

  // Empty when the store is broken; otherwise why this fault cannot be made
  // here, for the test to skip with.
  const QString& skipReason() const { return skipReason_; }
  // True when the store's file, as the scope made it, can still be read.
  bool StaysReadable() const;
  // What the store file holds now, read past its permissions; empty when there
  // is no such file.
  QByteArray StoredBytes() const;

 private:
  void Break();
  StoreFault fault_;
  QString file_, folder_;
  bool mounted_ = false;
  QString skipReason_;
};

}  // namespace vm::test
