#pragma once
// One file the way a run drives the engine: open, read the four properties,
// change Title and Keywords, save, close. The benchmarks share it so that
// they measure the same work.
#include <QString>
#include <memory>

#include "engine/Engine.h"

namespace vm::bench {

inline void ThroughEngine(engine::Engine& engine, const QString& source, const QString& target) {
  std::unique_ptr<engine::Document> document = engine.Open(source);
  const engine::Properties before = document->Read();
  engine::Changes changes;
  changes.title = QStringLiteral("Benchmark title");
  changes.subject = before.subject;
  changes.keywords = QStringLiteral("one, two, three");
  changes.comments = before.comments;
  document->Apply(changes);
  document->SaveAs(target);
  document->Close();
}

}  // namespace vm::bench
