#pragma once
// Keeps one batch run from saving over a file it still has to read or over a
// result it already made: with the output folder equal to the sources' folder,
// Budget.ots would otherwise replace the listed Budget.ods before it is read,
// or replace the result just made from it.
#include <QHash>
#include <QString>
#include <optional>

class QFileInfo;

#include "update/FileSource.h"

namespace vm {

class OutputGuard {
 public:
  // Why the file at `position` of the list must not be saved to `outputPath`,
  // in words for the user; nothing when it may. A file may be saved over
  // itself: that is how a folder is updated in place.
  std::optional<QString> Refusal(const FileSource& files, int position, const QString& source,
                                 const QString& outputPath);
  // Notes a result the run saved. A save that failed made nothing worth
  // keeping, so a later file may use that output.
  void Saved(const QString& source, const QString& outputPath);

 private:
  struct Identity {
    QString entry;     // the folder entry: what saving there replaces
    QString resolved;  // the file reading it reaches, links followed
  };
  QString EntryOf(const QFileInfo& info);
  const Identity& IdentityOf(const QString& path);
  std::optional<QString> PendingSourceAt(const FileSource& files, int position,
                                         const QString& outputEntry);
  void IndexSources(const FileSource& files);

  // Where each entry or file is read in the list: positions in ascending
  // order, for the list as it was at listRevision_.
  struct Reading {
    int position;
    QString source;
  };
  QHash<QString, QList<Reading>> readings_;
  std::optional<std::uint64_t> listRevision_;

  QHash<QString, QString> canonicalFolders_;  // absolute folder -> links resolved
  QHash<QString, Identity> identities_;   // by path text, worked out once per run
  QHash<QString, QString> savedOutputs_;  // output entry -> the source saved there
};

}  // namespace vm
