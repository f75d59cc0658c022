#pragma once
// What a file carries besides its bytes and mode: its owner and group,
// access lists and other extended attributes. A file replaced in place keeps
// them, so that a file a team shares stays theirs.
#include <sys/stat.h>

namespace vm::engine {

// Gives the file open as to the owner and group of from (as far as this
// user may: the group where the user belongs to it, the owner as root), then
// mode, then every extended attribute of the file open as from (access lists
// among them) that this user may set. What cannot be carried over is left as
// it is, as a copy would leave it.
// toGroup: the group the file open as to has now.
void CarryAttributes(int from, const struct stat& fromInfo, int to, mode_t mode, gid_t toGroup);

}  // namespace vm::engine
