/*
 * Finds the folder holding an executable soffice.bin. An explicit hint or the VELLUMARK_OFFICE
 * variable is the only place looked at when set. Otherwise soffice on the PATH, with its links
 * resolved, is tried, and then the built-in home. Each place is tested by At, which accepts either
 * an installation folder or its program folder.
 */
#include "engines/office/OfficeInstallation.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <optional>

#include "shell/Failure.h"

namespace vm::engines::office {
namespace {

// The folder given, or its program/ subfolder, when it holds the office.
std::optional<OfficeInstallation> At(const QString& folder) {
  // The program subfolder is tried first, so an installation root wins over a soffice.bin lying
  // directly in it.
  for (const QString& candidate : {folder + QStringLiteral("/program"), folder}) {
    const QFileInfo executable(candidate + QStringLiteral("/soffice.bin"));
    if (executable.isFile() && executable.isExecutable())
      return OfficeInstallation{QDir(candidate).absolutePath(), executable.absoluteFilePath()};
  }
  return std::nullopt;
}

}  // namespace

OfficeInstallation FindOffice(const QString& hint, const QString& builtInHome) {
  QString folder = hint;
  if (folder.isEmpty()) folder = qEnvironmentVariable("VELLUMARK_OFFICE");
  if (!folder.isEmpty()) {
    if (auto found = At(folder)) return *found;
    // A named folder without the office fails here rather than falling through to the PATH or the
    // built-in home.
    throw Failure(QStringLiteral("No office was found in ") + folder + QLatin1Char('.'));
  }
  // /usr/bin/soffice is a link into the installation's program folder.
  const QString onPath = QStandardPaths::findExecutable(QStringLiteral("soffice"));
  if (!onPath.isEmpty()) {
    // canonicalFilePath follows the link to the real soffice, and its folder is then tested as is
    // or through a program subfolder.
    if (auto found = At(QFileInfo(QFileInfo(onPath).canonicalFilePath()).absolutePath()))
      return *found;
  }
  if (auto found = At(builtInHome)) return *found;
  throw Failure(QStringLiteral("No office is installed (soffice was not found)."));
}

}  // namespace vm::engines::office
