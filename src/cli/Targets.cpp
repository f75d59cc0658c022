#include "cli/Targets.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include "engine/DocumentKinds.h"
#include "engine/OutputPath.h"
#include "gather/AddFolder.h"

namespace vm::cli {
namespace {

// The same file named twice (through a link, "./", a trailing slash) has one
// identity; a missing file is known by its clean absolute path. Folders are
// resolved once each: a batch of thousands of files in a few folders asks
// the file system about each file once, not about every folder above it.
class Identities {
 public:
  QString operator()(const QString& path) {
    const QFileInfo info(path);
    struct stat own {};
    const QByteArray encoded = QFile::encodeName(path);
    if (::lstat(encoded.constData(), &own) == 0 && S_ISLNK(own.st_mode)) {
      if (const QString canonical = info.canonicalFilePath(); !canonical.isEmpty())
        return canonical;
    }
    const QString name = info.fileName();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
      return Whole(info);
    const QString folder = FolderOf(info.path());
    return folder == QLatin1String("/") ? folder + name : folder + QLatin1Char('/') + name;
  }

 private:
  static QString Whole(const QFileInfo& info) {
    if (const QString canonical = info.canonicalFilePath(); !canonical.isEmpty()) return canonical;
    // Not there yet: its folder may still be reached through a link.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QDir::cleanPath(info.absoluteFilePath())
                            : folder + QLatin1Char('/') + info.fileName();
  }
  // Where the files of a folder are known: its canonical path; for one that
  // is not there (an output folder still to be made), or cannot be
  // resolved, its clean absolute path, as Whole would find for each file.
  QString FolderOf(const QString& folder) {
    auto known = folders_.constFind(folder);
    if (known == folders_.constEnd()) {
      const QFileInfo info(folder);
      QString canonical = info.canonicalFilePath();
      known = folders_.insert(folder, canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath())
                                                          : std::move(canonical));
    }
    return *known;
  }
  QHash<QString, QString> folders_;  // a folder as spelled: where its files are known
};

// The scan takes the root without its trailing separator; "/" stays itself.
QString ScanRoot(QString folder) {
  while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
  return folder;
}

// A document the built-in engine changes in its own kind keeps its
// extension; a spreadsheet package (and anything the office converts) is
// saved as .ods, as the windows save it (OutputPathFor). The batch refuses a
// result the office would have to save under another extension.
QString OutputFor(const QString& source, const QString& outputFolder) {
  return OutputPathFor(source, outputFolder, QLatin1Char('/'));
}

// The extension of a found file in lower case, as a folder scan judges it:
// the text after the name's last '.'.
QString ExtensionOf(const QString& path) {
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  return dot > slash ? path.mid(dot + 1).toLower() : QString();
}
// The same for a name that is no UTF-8: an extension is ASCII or no kind of ours.
QString ExtensionOf(const QByteArray& path) {
  const qsizetype slash = path.lastIndexOf('/');
  const qsizetype dot = path.lastIndexOf('.');
  return dot > slash ? QString::fromLatin1(path.mid(dot + 1)).toLower() : QString();
}

}  // namespace

QStringList GatherFiles(const QStringList& arguments) { return GatherTree(arguments, {}).files; }

Gathered GatherTree(const QStringList& arguments, const QStringList& extensions) {
  Gathered gathered;
  QSet<QString> seen;
  Identities identity;
  const auto add = [&](const QString& path) {
    const QString id = identity(path);
    if (seen.contains(id)) return false;
    seen.insert(id);
    gathered.files << path;
    return true;
  };
  const QSet<QString> wanted = extensions.isEmpty()
                                   ? QSet<QString>{QStringLiteral("ods")}
                                   : QSet<QString>(extensions.begin(), extensions.end());
  QSet<QString> passedOver;  // each other document once, however often its folder is named
  for (const QString& argument : arguments) {
    if (!QFileInfo(argument).isDir()) {
      // A name that was no UTF-8 reached us with replacement characters:
      // no file is named so.
      if (argument.contains(QChar::ReplacementCharacter) && !QFileInfo::exists(argument))
        gathered.undecodable << argument;
      else
        add(argument);
      continue;
    }
    const QString root = ScanRoot(argument);
    // The folder's own name leads its tree: two folders' a.ods stay apart.
    const QDir top(QFileInfo(root).absoluteFilePath());
    const QString name = top.isRoot() ? QString() : top.dirName();
    QHash<QString, QString> subFolderOf;  // a found file's folder: where it goes below the output
    const auto found = [&](const QString& path) {
      if (const QString extension = ExtensionOf(path); !wanted.contains(extension)) {
        // Counted so that the summary can say what --include would add.
        if (engine::DocumentKindOf(extension) && !passedOver.contains(path)) {
          passedOver.insert(path);
          ++gathered.otherKinds[extension];
        }
        return;
      }
      if (!add(path)) return;
      const QString folder = QFileInfo(path).path();
      auto sub = subFolderOf.constFind(folder);
      if (sub == subFolderOf.constEnd()) {
        const QString below = top.relativeFilePath(QFileInfo(path).absolutePath());
        sub = subFolderOf.insert(
            folder, QDir::cleanPath(name + QLatin1Char('/') + (below == u"." ? QString() : below)));
      }
      gathered.subFolders.insert(path, *sub);
    };
    const auto undecodable = [&](const QByteArray& path) {
      if (wanted.contains(ExtensionOf(path))) gathered.undecodable << ShownBytes(path);
    };
    // Every file, picked here: the window's own scan with its "*.ods" would
    // not see the other documents the summary counts.
    AddFolderFiles(root, QStringLiteral("*"), found, undecodable);
  }
  return gathered;
}

std::vector<Target> PlanTargets(const QStringList& sources, const QString& outputFolder,
                                bool inPlace, const QHash<QString, QString>& subFolders) {
  std::vector<Target> targets;
  targets.reserve(sources.size());
  Identities identity;
  for (const QString& source : sources) {
    const QString sub = subFolders.value(source);
    const QString folder =
        sub.isEmpty() || sub == u"/" ? outputFolder : outputFolder + QLatin1Char('/') + sub;
    const QString output = inPlace ? identity(source) : OutputFor(source, folder);
    targets.push_back({source, output});
  }
  return targets;
}

QStringList FindClashes(const std::vector<Target>& targets, bool inPlace) {
  QStringList clashes;
  QHash<QString, QString> sourceOf;  // output identity -> first source
  QSet<QString> sources;
  Identities identity;
  for (const Target& target : targets) sources.insert(identity(target.source));
  for (const Target& target : targets) {
    const QString output = identity(target.output);
    if (const auto first = sourceOf.constFind(output); first != sourceOf.constEnd()) {
      clashes << QStringLiteral("%1 and %2 would both be saved as %3")
                     .arg(first.value(), target.source, target.output);
      continue;
    }
    sourceOf.insert(output, target.source);
    if (!inPlace && sources.contains(output))
      clashes << QStringLiteral(
                     "%1 would be saved over the source %2 (use --in-place to replace sources)")
                     .arg(target.source, target.output);
  }
  return clashes;
}

QString OutputFolderProblem(const QString& folder) {
  const QFileInfo info(folder);
  if (!info.exists()) return QStringLiteral("the output folder %1 does not exist").arg(folder);
  if (!info.isDir()) return QStringLiteral("the output %1 is not a folder").arg(folder);
  if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
    return QStringLiteral("the output folder %1 cannot be written to").arg(folder);
  return {};
}

}  // namespace vm::cli
