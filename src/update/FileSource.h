#pragma once
// The batch run reads the file list through this: the main window's list
// implements it.
#include <QString>

namespace vm {

class FileSource {
 public:
  virtual ~FileSource() = default;
  virtual int FileCount() const = 0;
  // Position 1 to FileCount(); outside that range it fails.
  virtual QString FileAt(int position) const = 0;
};

}  // namespace vm
