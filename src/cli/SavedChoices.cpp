#include "cli/SavedChoices.h"

#include "shell/Settings.h"

namespace vm::cli {
namespace {

bool Saved(const char* key, bool selectedByDefault) {
  return ReadBoolSetting(QString::fromLatin1(key), selectedByDefault);
}

// A group's option buttons are exclusive and the window reads them in a fixed
// order: of those saved as selected, the one read last is the one shown.
// changeKey is read after doNotChangeKey for every group but Subject.
void TakeText(PropertyRule& rule, bool changeTo, const char* textKey) {
  if (rule.Changes() || !changeTo) return;
  rule.text = ReadSetting(QString::fromLatin1(textKey), QString());
}

}  // namespace

void ApplySavedChoices(Options& options) {
  const bool useFileName = Saved("Option1", false);
  const bool titleChangeTo = Saved("Option3", false);
  if (!options.title.Changes()) {
    if (titleChangeTo)
      TakeText(options.title, true, "Text1");
    else if (useFileName)
      options.title.fromFileName = true;
  }
  // Subject's "Do not change" (Option5) is read after its "Change to:".
  TakeText(options.subject, Saved("Option4", false) && !Saved("Option5", true), "Text2");
  if (!options.ChangesKeywords()) TakeText(options.keywords, Saved("Option15", false), "Text7");
  TakeText(options.comments, Saved("Option17", false), "Text8");
}

}  // namespace vm::cli
