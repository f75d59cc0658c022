/*
 * WriteAll repeats writes until every byte is in, and CopyAll reads in 1 MiB chunks and hands each
 * to WriteAll. Every write goes through writeCall when a test has set one, otherwise through
 * ::write.
 */
#include "save/WriteAll.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <vector>

namespace vm::engine {
namespace {

std::atomic<WriteCall> writeCall{nullptr};

ssize_t WriteOnce(int fd, const char* data, size_t length) {
  const WriteCall call = writeCall.load(std::memory_order_relaxed);
  return call ? call(fd, data, length) : ::write(fd, data, length);
}

}  // namespace

int WriteAll(int fd, QByteArrayView data) {
  const char* next = data.data();
  auto left = static_cast<size_t>(data.size());
  while (left > 0) {
    const ssize_t wrote = WriteOnce(fd, next, left);
    // An interrupted write is retried; a write that takes nothing returns ENOSPC rather than
    // looping forever.
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) return errno;
    if (wrote == 0) return ENOSPC;
    next += wrote;
    left -= static_cast<size_t>(wrote);
  }
  return 0;
}

CopyTrouble CopyAll(int from, int to) {
  std::vector<char> buffer(1 << 20);
  for (;;) {
    const ssize_t got = ::read(from, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    // Read errors go in the first field and write errors in the second; a read of 0 bytes is the
    // end and returns an empty CopyTrouble.
    if (got < 0) return {errno, 0};
    if (got == 0) return {};
    if (const int error = WriteAll(to, QByteArrayView(buffer.data(), got))) return {0, error};
  }
}

WriteCall SetWriteCallForTest(WriteCall call) { return writeCall.exchange(call); }

}  // namespace vm::engine
