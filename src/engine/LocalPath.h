#pragma once
// The one rule for where a document lives: a local file, named by an absolute
// path. A file URL from a front end that speaks URLs is turned into that path.
#include <QString>

namespace vm::engine {

// The absolute, cleaned path of a local file; throws vm::Failure for an empty
// path. A relative path's folder is resolved once, until ForgetResolvedFolders,
// so a batch does not ask for the working folder for every file.
QString LocalPath(const QString& path);
void ForgetResolvedFolders();
// The file URL of a local path, fully encoded (spaces, '#', '%', non-ASCII).
QString UrlOfLocalPath(const QString& path);

}  // namespace vm::engine
