// A source that another program changes between its opening and its save:
// the save fails in words and writes nothing, whether the package was read
// whole into memory or is copied from its open file, and in place the file
// is left as the other program made it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <functional>

#include "Packages.h"
#include "save/SaveQueue.h"
#include "save/SourceIdentity.h"
#include "engines/builtin/OdfPackage.h"
#include "files/TestFiles.h"
#include "support/TestEnvironment.h"

namespace vm {
namespace {

using engines::builtin::OdfPackage;

// A package of the given size or a little more, its bulk a stored entry of
// noise drawn from seed.
QByteArray PackageOfAbout(qint64 bytes, quint32 seed) {
  QByteArray noise(static_cast<qsizetype>(bytes), Qt::Uninitialized);
  QRandomGenerator(seed).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
  return test::MakeZip(
      {{"mimetype", test::kOds, true},
       {"content.xml", "<c/>"},
       {"Pictures/noise.bin", noise, true},
       {"meta.xml", test::MetaXmlWith("<dc:title>old</dc:title>")},
       {"META-INF/manifest.xml", test::ManifestXml(test::kOds, {"content.xml", "meta.xml"})}});
}

void Overwrite(const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite | mode));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

TEST(SourceChanges, ASaveFromASourceChangedSinceItWasOpenedWritesNothing) {
  // Just over what is read whole: copied from the open file, entry by entry.
  const qint64 overThreshold = 1024 * 1024 + 4096;
  struct Change {
    const char* what;
    std::function<void(const QString& path, const QByteArray& original)> apply;
  };
  const Change changes[] = {
      {"overwritten at the same size without truncation",
       [](const QString& path, const QByteArray& original) {
         QByteArray other = PackageOfAbout(overThreshold, 99);
         other.resize(original.size(), 'x');
         Overwrite(path, other, QIODevice::ExistingOnly);
       }},
      {"truncated to half",
       [](const QString& path, const QByteArray& original) {
         Overwrite(path, original.left(original.size() / 2), QIODevice::Truncate);
       }},
      {"replaced by another file under its name",
       [](const QString& path, const QByteArray&) {
         const QString other = path + QStringLiteral(".new");
         test::WriteFile(other, PackageOfAbout(overThreshold, 98));
         ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()),
                   0);
       }},
      {"rewritten with its own bytes", [](const QString& path, const QByteArray& original) {
         Overwrite(path, original, QIODevice::Truncate);
       }}};
  const struct {
    const char* what;
    qint64 size;
  } sizes[] = {{"read from its file", overThreshold}, {"read whole", 64 * 1024}};
  for (const auto& size : sizes) {
    for (const bool inPlace : {false, true}) {
      for (const Change& change : changes) {
        SCOPED_TRACE(std::string(size.what) + (inPlace ? ", in place, " : ", to another file, ") +
                     change.what);
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("large.ods"));
        const QByteArray original = PackageOfAbout(size.size, 7);
        test::WriteFile(source, original);
        const std::unique_ptr<OdfPackage> package = OdfPackage::OpenFile(source);
        ASSERT_EQ(package->isPlain(), true);
        // Another program's turn, once file times have moved on by the
        // clock's tick.
        ASSERT_TRUE(test::WaitForFileTimesToPass(source));
        change.apply(source, original);
        const QByteArray theirs = test::ReadFile(source);
        const QString target = inPlace ? source : dir.filePath(QStringLiteral("out.ods"));
        const QString failure = test::FailureOf([&] {
          package->SaveFile(target, test::MetaXmlWith("<dc:title>new</dc:title>"));
        });
        EXPECT_EQ(failure, engine::ChangedWhileSavedText(QStringLiteral("large.ods")));
        EXPECT_EQ(test::ReadFile(source), theirs);
        const QStringList left =
            QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        EXPECT_EQ(left, QStringList{QStringLiteral("large.ods")});
      }
    }
  }
}

// The queue checks too: the source is read on the caller's thread and may
// change before its group is renamed.
TEST(SourceChanges, TheQueueChecksTheSourceAgainBeforeTheRename) {
  QTemporaryDir dir;
  const QString source = dir.filePath(QStringLiteral("a.ods"));
  test::WriteFile(source, "the source");
  struct stat opened {};
  ASSERT_EQ(::stat(QFile::encodeName(source).constData(), &opened), 0);
  const engine::SourceIdentity identity(QFile::encodeName(source), opened);
  engine::SaveQueue queue;
  ASSERT_TRUE(test::WaitForFileTimesToPass(source));
  // Changed while its copy is written: refused at once.
  EXPECT_EQ(test::FailureOf([&] {
              queue.Replace(dir.filePath(QStringLiteral("out.ods")),
                            [&](int) { test::WriteFile(source, "theirs"); }, identity);
            }),
            engine::ChangedWhileSavedText(QStringLiteral("a.ods")));
  EXPECT_TRUE(queue.Finish().empty());
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("a.ods")});
}

}  // namespace
}  // namespace vm
