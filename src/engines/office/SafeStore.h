#pragma once
// The office never writes an output itself: it stores into a private file of
// ours beside the output, which we then flush and rename into place. A link
// planted at the output is replaced, never followed; a full disk or a folder
// that turns read-only leaves the old output as it was, and no half file.
#include <sys/types.h>

#include <QString>
#include <functional>

namespace vm::engines::office {

struct StoreRequest {
  QString target;
  // Roughly how large the result will be (the source's size): used to tell a
  // full disk when the office only gives an error code.
  qint64 expectedBytes = 0;
};

// Makes the save's hidden file beside target (engine/DurableSave.h), calls
// store with its path, then gives it the output's mode, flushes it and
// renames it over target. On failure the temporary file and what the office
// left for it go, target is untouched, and vm::Failure says in words what
// went wrong.
void StoreThroughTemporary(const StoreRequest& request,
                           const std::function<void(const QString& temporaryPath)>& store);

// Why nothing can be written to target in folder, judged from the file
// system; empty when it finds nothing wrong. error is the system's error
// code when one is known (0 otherwise).
QString WhyNotWritable(const QString& target, int error, qint64 expectedBytes);

}  // namespace vm::engines::office
