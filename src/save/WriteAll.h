#pragma once
// The one loop that puts bytes into a file. A write may take fewer bytes than
// it was given (a pipe, a signal, a file system near its quota) or be
// interrupted before it took any: both go on from where they stopped, so a
// file is never silently cut short.
#include <sys/types.h>

#include <QByteArrayView>

namespace vm::engine {

// Every byte of data into fd at its position. 0 when all is written, else the
// errno that stopped it (ENOSPC for a write that took nothing).
int WriteAll(int fd, QByteArrayView data);

// What stopped a copy: the errno of a read of the source or of a write of the
// copy; both 0 when the copy is whole.
struct CopyTrouble {
  int reading = 0;
  int writing = 0;
  explicit operator bool() const { return reading != 0 || writing != 0; }
};
// Everything from from's position to its end into to at its position.
CopyTrouble CopyAll(int from, int to);

// Tests: every write of WriteAll and CopyAll goes through call instead of
// ::write, to cut writes short or interrupt them. Null: ::write again.
// Returns the previous one.
using WriteCall = ssize_t (*)(int fd, const void* data, size_t length);
WriteCall SetWriteCallForTest(WriteCall call);

}  // namespace vm::engine
