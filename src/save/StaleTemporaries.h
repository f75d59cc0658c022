#pragma once
// The hidden files a save writes beside its target, and the ones a killed or
// crashed save left behind.
#include <QByteArray>

namespace vm::engine {

class SaveFolder;

inline constexpr int kTemporarySuffixLength = 8;

// What a target's temporary files are named after: its own name, or a fixed
// word when the name leaves no room for the rest.
QByteArray TemporaryBase(const QByteArray& fileName);
// ".<base>.<suffix>.tmp"
QByteArray TemporaryName(const QByteArray& base, const QByteArray& suffix);

// Removes the temporary files named after base in folder that no save holds
// open any more. The folder is listed once, at its first save after
// ForgetFolderListings, so that a batch into a full folder stays linear.
void RemoveStaleTemporaries(const SaveFolder& folder, const QByteArray& base);
// Removes every temporary file of ours in folder that no save holds open.
void RemoveEveryStaleTemporary(const SaveFolder& folder);
// Lets the next save into any folder list it again (a new batch begins).
void ForgetFolderListings();

}  // namespace vm::engine
