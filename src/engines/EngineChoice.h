#pragma once
// Which engine changes the documents: the per-user setting "Engine" ("auto",
// "builtin" or "office"; absent means auto), overridden for one run by the
// environment variable VELLUMARK_ENGINE.
//   auto     spreadsheet packages through the built-in engine, any other file
//            through the office, which starts on first need;
//   builtin  the built-in engine only; no office is ever started;
//   office   every file through the office.
#include <memory>

#include "engine/DocumentKinds.h"
#include "engine/Engine.h"
#include "engine/EngineKind.h"

namespace vm::engines {

using engine::EngineKind;
using engine::KindSet;

EngineKind ChosenEngineKind();
// The kinds the windows take: the setting "Kinds" ("all", or spreadsheets
// when absent or anything else).
KindSet ChosenKinds();
// With KindSet::All, builtin is the engine for every kind; auto's own built-in
// engine keeps to spreadsheets and hands everything else to the office.
std::unique_ptr<engine::Engine> MakeEngine(EngineKind kind,
                                           KindSet kinds = KindSet::Spreadsheets);

// The engine the windows use, made from the choices on first use (and again
// after SetCurrentEngine(nullptr), when a choice changed); tests
// install their own (tests/support keeps the scope that restores it).
engine::Engine& CurrentEngine();
std::unique_ptr<engine::Engine> SetCurrentEngine(std::unique_ptr<engine::Engine> replacement);

}  // namespace vm::engines
