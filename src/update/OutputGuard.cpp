#include "update/OutputGuard.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace vm {
namespace {

QString Shown(const QString& path) { return QDir::toNativeSeparators(path); }

}  // namespace

// Two spellings of one place (a linked folder, "..", a doubled separator) give
// the same text; names are compared as the file system does on Linux, with
// their case. Resolving a folder reads every link on its way, so each folder
// is resolved once per run: a batch has thousands of files in a few folders.
QString OutputGuard::EntryOf(const QFileInfo& info) {
  const QString absoluteFolder = info.absolutePath();
  QString folder = canonicalFolders_.value(absoluteFolder);
  if (folder.isEmpty()) {
    folder = QFileInfo(absoluteFolder).canonicalFilePath();
    if (folder.isEmpty()) return QDir::cleanPath(info.absoluteFilePath());  // not there (yet)
    canonicalFolders_.insert(absoluteFolder, folder);
  }
  return folder + QLatin1Char('/') + info.fileName();
}

const OutputGuard::Identity& OutputGuard::IdentityOf(const QString& path) {
  auto found = identities_.constFind(path);
  if (found != identities_.cend()) return *found;
  const QFileInfo info(path);
  // Only a link leads elsewhere than its own entry.
  Identity identity{EntryOf(info), {}};
  if (info.isSymLink()) identity.resolved = info.canonicalFilePath();
  if (identity.resolved.isEmpty()) identity.resolved = identity.entry;
  return *identities_.insert(path, identity);
}

// Looking through the rest of the list for every file would make a run of
// n files cost n*n; the list is indexed once instead, and again only when it
// changes during the run.
void OutputGuard::IndexSources(const FileSource& files) {
  readings_.clear();
  const int count = files.FileCount();
  for (int position = 1; position <= count; ++position) {
    const QString source = files.FileAt(position);
    const Identity& identity = IdentityOf(source);
    readings_[identity.entry].append({position, source});
    if (identity.resolved != identity.entry)
      readings_[identity.resolved].append({position, source});
  }
  listRevision_ = files.Revision();
}

std::optional<QString> OutputGuard::PendingSourceAt(const FileSource& files, int position,
                                                    const QString& outputEntry) {
  if (listRevision_ != files.Revision()) IndexSources(files);
  const auto found = readings_.constFind(outputEntry);
  if (found == readings_.cend()) return std::nullopt;
  const auto later = std::upper_bound(
      found->cbegin(), found->cend(), position,
      [](int at, const Reading& reading) { return at < reading.position; });
  if (later == found->cend()) return std::nullopt;
  return later->source;
}

std::optional<QString> OutputGuard::Refusal(const FileSource& files, int position,
                                            const QString& source, const QString& outputPath) {
  const QString outputEntry = EntryOf(QFileInfo(outputPath));
  const QString replacing = Shown(source) + QStringLiteral(" would replace ") + Shown(outputPath);
  if (const auto earlier = savedOutputs_.constFind(outputEntry); earlier != savedOutputs_.cend()) {
    if (IdentityOf(*earlier).entry == outputEntry)
      return replacing + QStringLiteral(", which this run already updated; skipped.");
    return replacing +
           QStringLiteral(", which this run already saved from %1; skipped.").arg(Shown(*earlier));
  }
  // Only a file that is there can be a source still to be read.
  if (QFileInfo::exists(outputPath)) {
    if (const auto pending = PendingSourceAt(files, position, outputEntry)) {
      if (Shown(*pending) == Shown(outputPath))
        return replacing + QStringLiteral(", which this run has still to read; skipped.");
      return replacing +
             QStringLiteral(", which this run has still to read (listed as %1); skipped.")
                 .arg(Shown(*pending));
    }
  }
  return std::nullopt;
}

void OutputGuard::Saved(const QString& source, const QString& outputPath) {
  savedOutputs_.insert(EntryOf(QFileInfo(outputPath)), source);
}

}  // namespace vm
