/*
 * Runs the office program as a headless converter for tests. ConvertWithOffice starts it with its
 * own profile folder, waits for it and keeps what it printed, and ConvertedPath names the result
 * file it leaves behind.
 */
#include "files/OfficeConversion.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace vm::test {

QString OfficeProgram() { return QStandardPaths::findExecutable(QStringLiteral("soffice")); }

Conversion ConvertWithOffice(const QString& office, const QString& format, const QStringList& files,
                             const QString& outFolder, const QString& profileFolder,
                             int timeoutMs) {
  QProcess process;
  // Merged so that the log holds the error output as well as the normal output.
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(office, QStringList{QStringLiteral("-env:UserInstallation=") +
                                        QUrl::fromLocalFile(profileFolder).toString(),
                                    QStringLiteral("--headless"), QStringLiteral("--norestore"),
                                    QStringLiteral("--convert-to"), format,
                                    QStringLiteral("--outdir"), outFolder} +
                            files);
  Conversion conversion;
  // False both on a timeout and when the program could not be started at all.
  conversion.finished = process.waitForFinished(timeoutMs);
  conversion.log = QString::fromLocal8Bit(process.readAll());
  return conversion;
}

QString ConvertedPath(const QString& outFolder, const QString& file, const QString& extension) {
  // completeBaseName drops only the last suffix, so "a.b.ods" with extension "fods" gives
  // outFolder/a.b.fods.
  return outFolder + QLatin1Char('/') + QFileInfo(file).completeBaseName() + QLatin1Char('.') +
         extension;
}

}  // namespace vm::test
