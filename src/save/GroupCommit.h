#pragma once
// The one commit sequence of the save path, for a group of new files at once
// (a single save is a group of one): each takes on what it keeps of the file
// it replaces and is noted by the undo journal; then all are made durable
// together, with one flush of each file system they are on, and the journal
// with them; only then is each renamed over its target, and each folder
// flushed once. A file that fails a step takes no further step; the others go
// on. Every target is the old file, absent, or the complete new one at any
// moment.
#include <exception>
#include <vector>

#include "save/DurableSave.h"

namespace vm::engine {

// A file of the group that failed, and what its step threw.
struct CommitFailure {
  WrittenFile* file;
  std::exception_ptr error;
};

// Returns the failures in the order they happened.
std::vector<CommitFailure> CommitTogether(const std::vector<WrittenFile*>& files);

}  // namespace vm::engine
