#pragma once
// Where the batch run saves a file, worked out from texts only. The separator
// is a parameter so both path dialects (backslash and slash) can be checked.
#include <QChar>
#include <QString>

#include "engine/DocumentKinds.h"

namespace vm {

// The text after the last separator; the whole text when there is none.
QString GetFileName(const QString& path, QChar separator);

// The source path up to and including the last '.' of its file name. A file
// name without a '.' is kept whole with a '.' added (a dot in a folder name
// does not count), so "Budget" comes out as "Budget.ods".
QString OutputStem(const QString& sourcePath, QChar separator);

// The output folder, a separator and the stem's file name, with every separator
// turned into '/', the extension ("ods") appended and each "//" collapsed
// once, left to right.
QString OutputPath(const QString& outputFolder, const QString& stem, QChar separator,
                   const QString& extension = QStringLiteral("ods"));

// The extension a result of the source gets: "ods" for a spreadsheet (and for
// any file of no kind the engine knows, as the first release saved every file),
// the source's own for every other kind, which keeps its kind where every
// kind is taken. Taking spreadsheets only, every result is a spreadsheet: an
// office converts whatever else it is given.
QString OutputExtension(const QString& sourcePath,
                        engine::KindSet kinds = engine::KindSet::All);

// OutputPath of OutputStem with OutputExtension: the whole rule for one source.
QString OutputPathFor(const QString& sourcePath, const QString& outputFolder, QChar separator,
                      engine::KindSet kinds = engine::KindSet::All);

// A file URL with every character that needs it escaped (spaces, '#', '%',
// non-ASCII), so the office finds exactly this file.
QString FileUrl(const QString& localPath);

}  // namespace vm
