/*
 * Answers path questions without raising failures and builds paths beside the executable. Tests
 * may replace the program folder through a static override; an empty override means the real
 * folder, in native separators.
 */
#include "shell/FileTests.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <utility>

namespace vm {
namespace {
QString& ProgramFolderOverride() {
  static QString folder;
  return folder;
}
}  // namespace

bool PathExists(const QString& path) {
  if (path.isEmpty()) return false;
  const QFileInfo info(path);
  // A dangling symbolic link fails exists(), which follows the link, but still counts here.
  return info.exists() || info.isSymLink();
}

bool IsFolder(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

QString ProgramFolder() {
  if (!ProgramFolderOverride().isEmpty()) return ProgramFolderOverride();
  return QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
}

QString SetProgramFolderForTest(const QString& folder) {
  return std::exchange(ProgramFolderOverride(), folder);
}

QString ProgramFile(const QString& relativeName) {
  return ProgramFolder() + QDir::separator() + relativeName;
}

}  // namespace vm
