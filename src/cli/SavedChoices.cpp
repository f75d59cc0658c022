#include "cli/SavedChoices.h"

#include "shell/Settings.h"
#include "shell/SettingsKeys.h"

namespace vm::cli {
namespace {

using namespace SettingsKey;

bool Saved(const Flag& option) { return ReadBoolSetting(option.key, option.byDefault); }

// A group's option buttons are exclusive and the window reads them in a fixed
// order: of those saved as selected, the one read last is the one shown.
// changeKey is read after doNotChangeKey for every group but Subject.
void TakeText(PropertyRule& rule, bool changeTo, QLatin1String textKey) {
  if (rule.Changes() || !changeTo) return;
  rule.text = ReadSetting(textKey, QString());
}

}  // namespace

void ApplySavedChoices(Options& options) {
  const bool useFileName = Saved(kTitleUseFileName);
  const bool titleChangeTo = Saved(kTitleChangeTo);
  if (!options.title.Changes()) {
    if (titleChangeTo)
      TakeText(options.title, true, kTitleText);
    else if (useFileName)
      options.title.fromFileName = true;
  }
  // Subject's "Do not change" is read after its "Change to:".
  TakeText(options.subject, Saved(kSubjectChangeTo) && !Saved(kSubjectDoNotChange), kSubjectText);
  if (!options.ChangesKeywords())
    TakeText(options.keywords, Saved(kKeywordsChangeTo), kKeywordsText);
  TakeText(options.comments, Saved(kCommentsChangeTo), kCommentsText);
}

}  // namespace vm::cli
