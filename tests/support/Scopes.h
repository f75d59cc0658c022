#pragma once
// One scope per process-wide override a test makes. Each puts back what it
// found when it ends, so a test that stops early (a failed ASSERT, an
// exception) leaves nothing behind for the tests after it. Scopes nest: an
// inner one restores the outer one's value, not the real one.
#include <sys/resource.h>
#include <sys/types.h>

#include <QByteArray>
#include <QString>
#include <optional>
#include <type_traits>
#include <utility>

#include "save/DurableSave.h"
#include "save/WriteAll.h"
#include "gather/AddFolder.h"
#include "shell/Clock.h"
#include "shell/FileTests.h"
#include "shell/Program.h"
#include "shell/Settings.h"
#include "shell/Yield.h"
#include "undo/UndoStore.h"

namespace vm::test {

namespace detail {
template <typename Result, typename Argument>
Result ResultOf(Result (*)(Argument));
}  // namespace detail

// Installs a value through a setter that returns the value it replaces, and
// installs that one again at the end of the scope.
template <auto Setter>
class OverrideScope {
 public:
  using Value = decltype(detail::ResultOf(Setter));

  explicit OverrideScope(Value value) : previous_(Setter(std::move(value))) {}
  ~OverrideScope() { Setter(std::move(previous_)); }
  OverrideScope(const OverrideScope&) = delete;
  OverrideScope& operator=(const OverrideScope&) = delete;

 private:
  Value previous_;
};

// Seconds since midnight come from the given function.
using ClockScope = OverrideScope<&SetClockForTest>;
// Rnd() comes from the given function.
using RandomScope = OverrideScope<&SetRandomForTest>;
// Runs the given function at every Yield and WaitForEvents.
using YieldHookScope = OverrideScope<&SetYieldHook>;
// ProgramFolder() is the given folder.
using ProgramFolderScope = OverrideScope<&SetProgramFolderForTest>;
// Listing a folder fails with the errno the function gives (0: lists it).
using ListingFaultScope = OverrideScope<&SetListingFaultForTest>;
// A folder's file system type is the one the function gives (0: the real one).
using FileSystemTypeScope = OverrideScope<&SetFileSystemTypeForTest>;
// EndProgram ends by calling the given function, which must throw.
using ProgramExitScope = OverrideScope<&SetProgramExitForTest>;
// The undo journal keeps its runs in the given folder.
using UndoFolderScope = OverrideScope<&undo::SetUndoFolderForTest>;
// A hook right before each save's rename.
using BeforeRenameScope = OverrideScope<&engine::SetBeforeRenameHookForTest>;
// Every write of the save path's byte loop goes through the given call.
using WriteCallScope = OverrideScope<&engine::SetWriteCallForTest>;
// The given function sees every settings write.
using SettingsWriteObserverScope = OverrideScope<&SetSettingsWriteObserverForTest>;

// Sets an environment variable, or unsets it for std::nullopt, and puts back
// its earlier value or its absence.
class EnvironmentVariableScope {
 public:
  EnvironmentVariableScope(const char* name, std::optional<QByteArray> value);
  ~EnvironmentVariableScope();
  EnvironmentVariableScope(const EnvironmentVariableScope&) = delete;
  EnvironmentVariableScope& operator=(const EnvironmentVariableScope&) = delete;

 private:
  QByteArray name_;
  std::optional<QByteArray> previous_;
};

// Sets the process's file creation mask.
class UmaskScope {
 public:
  explicit UmaskScope(mode_t mask);
  ~UmaskScope();
  UmaskScope(const UmaskScope&) = delete;
  UmaskScope& operator=(const UmaskScope&) = delete;

 private:
  mode_t previous_;
};

// Limits the size of files this process writes; writing past it fails with
// EFBIG instead of raising SIGXFSZ, which the scope ignores meanwhile.
class FileSizeLimitScope {
 public:
  explicit FileSizeLimitScope(long long bytes);
  ~FileSizeLimitScope();
  FileSizeLimitScope(const FileSizeLimitScope&) = delete;
  FileSizeLimitScope& operator=(const FileSizeLimitScope&) = delete;

 private:
  rlimit previous_;
  void (*previousHandler_)(int);
};

}  // namespace vm::test
