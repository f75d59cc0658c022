/*
 * Runs one file through an engine for the tests. ChangeProperties opens the source, copies the
 * four choices into engine::Changes, applies and saves them to the output, then drains FinishSaves
 * so a save that fails late still throws; a guard closes the document on every way out.
 * ReadProperties opens a file, reads its properties and closes it, returning the four values that
 * ChangeProperties can set.
 */
#include "engines/builtin/EngineCalls.h"

#include "shell/Failure.h"

namespace vm::test {

void ChangeProperties(engine::Engine& engine, const QString& source, const QString& output,
                      const EngineChoices& choices) {
  std::unique_ptr<engine::Document> document = engine.Open(source);
  // Closes the document on the normal return and on every throw. A failing Close is swallowed so
  // that it cannot replace a Failure already on its way out.
  struct Closer {
    engine::Document& document;
    ~Closer() {
      try {
        document.Close();
      } catch (...) {
      }
    }
  } closer{*document};
  engine::Changes changes;
  changes.title = choices.title;
  changes.subject = choices.subject;
  changes.keywords = choices.keywords;
  // The choices call it description and the engine calls it comments; ReadProperties maps it back
  // the same way.
  changes.comments = choices.description;
  document->Apply(changes);
  document->SaveAs(output);
  // On disk, as at the end of a run; a save that failed late fails here.
  for (const engine::LateFailure& failure : engine.FinishSaves())
    throw Failure(failure.description);
}

FourValues ReadProperties(engine::Engine& engine, const QString& path) {
  std::unique_ptr<engine::Document> document = engine.Open(path);
  const engine::Properties read = document->Read();
  document->Close();
  return {read.title, read.subject, read.keywords, read.comments};
}

}  // namespace vm::test
