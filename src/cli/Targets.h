#pragma once
// Which files a command works on and where each result goes. Everything here
// is decided before the first file is opened, so a clash or a bad output
// folder stops the run while nothing has been written.
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <vector>

namespace vm::cli {

// The files named by the arguments: a file as given, a folder by the folder
// scan of the main window's "add a whole folder" (same order, same filter, same
// safety rules). A path named twice is worked on once. Missing paths are kept:
// opening them reports the reason like any other failing file.
QStringList GatherFiles(const QStringList& arguments);

struct Gathered {
  QStringList files;
  // For each file a folder scan found: the folder's own name and the
  // sub-folders down to the file ("Reports/2021" for Reports/2021/a.ods),
  // where -o puts its result.
  QHash<QString, QString> subFolders;
  // Files that cannot be worked on by their name, which is not valid UTF-8
  // text: shown with each such byte as \xNN, for the summary.
  QStringList undecodable;
  // Documents of kinds the engine reads that a folder scan passed over, by
  // extension (lower case, without the dot), so the summary can say how to
  // take them too.
  QMap<QString, int> otherKinds;
};
// The same, scanning folders for the files with any of extensions (lower
// case, without the dot; none: .ods only, as the window scans).
Gathered GatherTree(const QStringList& arguments, const QStringList& extensions);

struct Target {
  QString source;
  QString output;  // where the result is saved
};

// Each source with the path it is saved to: the output folder's rule of the
// windows (base name + ".ods"; other OpenDocument kinds and flat files keep
// their own extension), or the source itself, links resolved, so a link
// stays a link and the file it points at is replaced.
std::vector<Target> PlanTargets(const QStringList& sources, const QString& outputFolder,
                                bool inPlace, const QHash<QString, QString>& subFolders = {});

// One line per result that two sources would share, or that would overwrite a
// source of the run; empty when the plan is safe.
QStringList FindClashes(const std::vector<Target>& targets, bool inPlace);

// Empty when results can be written to the folder, else why not.
QString OutputFolderProblem(const QString& folder);

}  // namespace vm::cli
