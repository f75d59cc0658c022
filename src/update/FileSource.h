#pragma once
// The batch run reads the file list through this: the main window's list
// implements it.
#include <QString>
#include <cstdint>

namespace vm {

class FileSource {
 public:
  virtual ~FileSource() = default;
  virtual int FileCount() const = 0;
  // Position 1 to FileCount(); outside that range it fails.
  virtual QString FileAt(int position) const = 0;
  // Changes whenever a path is added, removed or changed: the run may keep
  // what it worked out from the list for as long as this stays the same.
  virtual std::uint64_t Revision() const = 0;
};

}  // namespace vm
