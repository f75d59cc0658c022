#pragma once
// Files for the command line's tests: the shared ones, under the names these
// tests use.
#include "files/TestFiles.h"

namespace vm::cli::test {

using vm::test::CorpusDir;
using vm::test::ReadFile;
using vm::test::WriteFile;

}  // namespace vm::cli::test
