#include "update/OutputGuard.h"

#include <QDir>
#include <QFileInfo>

namespace vm {
namespace {

// Two spellings of one place (a linked folder, "..", a doubled separator) give
// the same text; names are compared as the file system does on Linux, with
// their case.
QString EntryOf(const QFileInfo& info) {
  const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
  if (folder.isEmpty()) return QDir::cleanPath(info.absoluteFilePath());
  return folder + QLatin1Char('/') + info.fileName();
}

QString Shown(const QString& path) { return QDir::toNativeSeparators(path); }

}  // namespace

const OutputGuard::Identity& OutputGuard::IdentityOf(const QString& path) {
  auto found = identities_.constFind(path);
  if (found != identities_.cend()) return *found;
  const QFileInfo info(path);
  Identity identity{EntryOf(info), info.canonicalFilePath()};
  if (identity.resolved.isEmpty()) identity.resolved = identity.entry;
  return *identities_.insert(path, identity);
}

std::optional<QString> OutputGuard::PendingSourceAt(const FileSource& files, int position,
                                                    const QString& outputEntry) {
  const int count = files.FileCount();  // the list may have changed during the run
  for (int later = position + 1; later <= count; ++later) {
    const QString pending = files.FileAt(later);
    const Identity& identity = IdentityOf(pending);
    if (identity.entry == outputEntry || identity.resolved == outputEntry) return pending;
  }
  return std::nullopt;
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
