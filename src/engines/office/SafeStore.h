#pragma once
// The office never writes an output itself, nor into the output's folder: it
// stores into a private folder of ours, and the result is then copied into a
// new hidden file beside the output, flushed and renamed into place
// (save/DurableSave.h). A link planted at the output is replaced, never
// followed; a link to the output folder repointed during a run changes
// nothing; a full disk or a folder that turns read-only leaves the old output
// as it was, and no half file.
#include <QString>
#include <functional>

#include "save/SourceIdentity.h"

namespace vm::engines::office {

// Calls store with a path in our private folder for the office to store the
// document at, then puts what it stored at target. On failure what the
// office left goes, target is untouched, and vm::Failure says in words what
// went wrong (engine::FolderFailure when target's folder refuses every file).
// The source the document was loaded from, when given, must be unchanged
// when the result takes target's place.
void StoreThroughTemporary(const QString& target, const engine::SourceIdentity& source,
                           const std::function<void(const QString& stagedPath)>& store);

}  // namespace vm::engines::office
