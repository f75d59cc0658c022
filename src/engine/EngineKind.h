#pragma once
// Which engine changes the documents:
//   Auto     spreadsheet packages through the built-in engine, any other file
//            through the office, which starts on first need;
//   Builtin  the built-in engine only; no office is ever started;
//   Office   every file through the office.
namespace vm::engine {

enum class EngineKind { Auto, Builtin, Office };

}  // namespace vm::engine
