#include "save/WriteAll.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cctype>
#include <cerrno>

#include "files/TestFiles.h"
#include "save/DurableSave.h"
#include "shell/Failure.h"
#include "support/Scopes.h"

namespace vm::engine {
namespace {

// How the fake write misbehaves: each call takes at most `most` bytes, every
// `interruptEvery`-th call is interrupted before it takes any, and from call
// `failFrom` on each call fails with `failWith` (0: takes nothing at all).
struct Misbehaviour {
  const char* name;
  size_t most;
  int interruptEvery;
  int failFrom;
  int failWith;
  int expected;  // what WriteAll and CopyAll give back
};
Misbehaviour current;
int calls = 0;

ssize_t MisbehavingWrite(int fd, const void* data, size_t length) {
  ++calls;
  if (current.failFrom > 0 && calls >= current.failFrom) {
    if (current.failWith == 0) return 0;
    errno = current.failWith;
    return -1;
  }
  if (current.interruptEvery > 0 && calls % current.interruptEvery == 0) {
    errno = EINTR;
    return -1;
  }
  return ::write(fd, data, std::min(length, current.most));
}

const Misbehaviour kMisbehaviours[] = {
    {"one byte at a time", 1, 0, 0, 0, 0},
    {"cut short to seven bytes", 7, 0, 0, 0, 0},
    {"cut short and interrupted", 5, 2, 0, 0, 0},
    {"interrupted every third call", size_t(1) << 30, 3, 0, 0, 0},
    {"a write that takes nothing", 3, 0, 4, 0, ENOSPC},
    {"a failing disk", 3, 0, 4, EIO, EIO},
};

class WriteAllTest : public ::testing::TestWithParam<Misbehaviour> {
 protected:
  void SetUp() override {
    current = GetParam();
    calls = 0;
  }
  QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
  // Bytes no two of which follow each other the same way twice, so a piece
  // written twice or left out shows.
  static QByteArray Content() {
    QByteArray bytes;
    for (int i = 0; i < 1000; ++i) bytes += QByteArray::number(i) + ',';
    return bytes;
  }
  QTemporaryDir dir;
  test::WriteCallScope misbehave{&MisbehavingWrite};
};

TEST_P(WriteAllTest, WritesEveryByteOrSaysWhyNot) {
  const int fd = ::open(QFile::encodeName(Path("out")).constData(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(WriteAll(fd, Content()), GetParam().expected);
  ::close(fd);
  if (GetParam().expected == 0) {
    EXPECT_EQ(test::ReadFile(Path("out")), Content());
  }
}

TEST_P(WriteAllTest, CopiesEveryByteOrSaysWhyNot) {
  test::WriteFile(Path("in"), Content());
  const int in = ::open(QFile::encodeName(Path("in")).constData(), O_RDONLY);
  const int out = ::open(QFile::encodeName(Path("out")).constData(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(in, 0);
  ASSERT_GE(out, 0);
  const CopyTrouble trouble = CopyAll(in, out);
  ::close(in);
  ::close(out);
  EXPECT_EQ(trouble.reading, 0);
  EXPECT_EQ(trouble.writing, GetParam().expected);
  if (GetParam().expected == 0) {
    EXPECT_EQ(test::ReadFile(Path("out")), Content());
  }
}

// Through the save path, a save whose writes are cut short is whole, and one
// whose writes fail leaves the target as it was.
TEST_P(WriteAllTest, ASaveIsWholeOrNotMade) {
  test::WriteFile(Path("target.csv"), "old");
  try {
    ReplaceDurably(Path("target.csv"), [](int fd) {
      if (WriteAll(fd, Content()) != 0) throw Failure(QStringLiteral("cannot be written"));
    });
  } catch (const Failure&) {
  }
  EXPECT_EQ(test::ReadFile(Path("target.csv")), GetParam().expected == 0 ? Content() : "old");
}

INSTANTIATE_TEST_SUITE_P(Writes, WriteAllTest, ::testing::ValuesIn(kMisbehaviours),
                         [](const auto& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

}  // namespace
}  // namespace vm::engine
