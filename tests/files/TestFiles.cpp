/*
 * File helpers shared by the test programs: a private copy of the document corpus, raw reads and
 * writes, and type and permission checks through lstat. It also holds a libzip edit that adds a
 * signature entry to a package, and a wait until the file system's clock has passed a file's
 * change time.
 */
#include "files/TestFiles.h"

#include <sys/stat.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace vm::test {

QString CorpusDir() {
  // A copy of this test program's own: an office that another test started
  // opens the shared files for writing, which a save's source check rightly
  // takes for a change under way.
  static const QString copy = []() -> QString {
    const QString shared = QStringLiteral(VELLUMARK_CORPUS_DIR);
    if (!QFileInfo(shared).isDir()) return {};
    static QTemporaryDir folder;
    const QString target = folder.path() + QStringLiteral("/corpus");
    // cp -a keeps links, modes and times; a failed copy stops the whole program.
    if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), shared, target}) != 0)
      qFatal("cannot copy the corpus from %s", qPrintable(shared));
    return QDir(target).canonicalPath();
  }();
  return copy;
}

bool AddDocumentSignature(const QString& path) {
  int error = 0;
  zip_t* archive = zip_open(QFile::encodeName(path).constData(), 0, &error);
  if (!archive) return false;
  static const char kSignature[] =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<document-signatures "
      "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:digitalsignature:1.0\"/>";
  // The length leaves out the closing NUL, and freep 0 means libzip never frees this static
  // buffer.
  zip_source_t* source = zip_source_buffer(archive, kSignature, sizeof kSignature - 1, 0);
  if (!source ||
      zip_file_add(archive, "META-INF/documentsignatures.xml", source, ZIP_FL_OVERWRITE) < 0) {
    // A source that zip_file_add refused still belongs to the caller, so it is freed here; once it
    // has been added, the archive owns it.
    if (source) zip_source_free(source);
    zip_discard(archive);
    return false;
  }
  // The new entry reaches the file only when the archive is closed.
  return zip_close(archive) == 0;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
  file.write(bytes);
}

// The mode is set after writing because opening a file that is already there leaves its old
// permissions as they were.
void WriteFile(const QString& path, const QByteArray& bytes, mode_t mode) {
  WriteFile(path, bytes);
  ::chmod(QFile::encodeName(path).constData(), mode);
}

bool WaitForFileTimesToPass(const QString& path) {
  struct stat then {};
  if (::stat(QFile::encodeName(path).constData(), &then) != 0) return false;
  // The probe sits in the same folder, so it shares the file system and its clock with path.
  const QString probe = QFileInfo(path).absolutePath() + QStringLiteral("/.clock-probe");
  bool passed = false;
  for (int attempt = 0; attempt < 1000000 && !passed; ++attempt) {
    WriteFile(probe, QByteArray::number(attempt));
    struct stat now {};
    ::stat(QFile::encodeName(probe).constData(), &now);
    passed = now.st_ctim.tv_sec > then.st_ctim.tv_sec ||
             (now.st_ctim.tv_sec == then.st_ctim.tv_sec && now.st_ctim.tv_nsec > then.st_ctim.tv_nsec);
  }
  // The probe goes whether or not the clock moved.
  QFile::remove(probe);
  return passed;
}

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray ReadFileOrAbsent(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<absent>");
}

mode_t ModeOf(const QString& path) {
  struct stat info {};
  ::lstat(QFile::encodeName(path).constData(), &info);
  // Keeps the permission, set-id and sticky bits; when lstat fails, the zeroed struct gives 0.
  return info.st_mode & 07777;
}

bool IsRegularFile(const QString& path) {
  struct stat info {};
  return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace vm::test
