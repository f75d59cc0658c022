#pragma once
// Small questions about paths that never report a failure.
#include <QString>

namespace vm {

// True when a file or folder of that name exists.
bool PathExists(const QString& path);
// True when the path names an existing folder (a symbolic link to one counts).
bool IsFolder(const QString& path);

// The folder that holds the executable; tests may point it elsewhere.
QString ProgramFolder();
// Empty: the real one. Returns the folder it replaces.
QString SetProgramFolderForTest(const QString& folder);
// ProgramFolder() followed by a relative name ("HAND-M.CUR", "Samples").
QString ProgramFile(const QString& relativeName);

}  // namespace vm
