#pragma once
// Every settings key, with what a missing key reads as. Users' stores already
// hold these names, so they never follow our own renames: the property
// window's keys are the names its controls had in the first release ("Text1"
// is Title's box, "Option15" Keywords' "Change to:"), and its window still
// gives its controls those names as objectNames.
#include <QLatin1String>
#include <QtGlobal>

namespace vm::SettingsKey {

// An option button's state, stored as the word True or False.
struct Flag {
  QLatin1String key;
  bool byDefault;  // what a missing key reads as
};

// Text settings: a missing key reads as the empty text unless noted.

// The folder last chosen for "Add All Calc File(s) In Folder".
inline constexpr QLatin1String kLastFolder{"LastFolder"};
// The folder last chosen with the output folder's "..." button.
inline constexpr QLatin1String kLastFolderDot{"LastFolderDot"};
// The scrambled list of sample files, written at the first start. Start-up
// reads a missing key as empty (and records the list); loading the samples
// reads it as the word False, which names no file.
inline constexpr QLatin1String kSampleList{"Snapshot"};
// Which engine does the work: "builtin", "office", anything else automatic.
// The environment variable VELLUMARK_ENGINE comes first.
inline constexpr QLatin1String kEngine{"Engine"};
// Which files the main window's commands take: the word "spreadsheets" (or
// anything else, and a missing key) for OpenDocument spreadsheets alone, the
// word "all" for every kind of document the engines change.
inline constexpr QLatin1String kKinds{"Kinds"};
inline constexpr QLatin1String kKindsSpreadsheets{"spreadsheets"};
inline constexpr QLatin1String kKindsAll{"all"};

// A whole-number setting and what a missing or unreadable one reads as.
struct Number {
  QLatin1String key;
  qint64 byDefault;
};
// The undo journal keeps this many runs, within this many megabytes of kept
// files (the newest run always stays).
inline constexpr Number kUndoRuns{QLatin1String("UndoRuns"), 10};
inline constexpr Number kUndoMegabytes{QLatin1String("UndoMegabytes"), 2048};

// The property window: each property's text box.
inline constexpr QLatin1String kTitleText{"Text1"};
inline constexpr QLatin1String kSubjectText{"Text2"};
inline constexpr QLatin1String kKeywordsText{"Text7"};
inline constexpr QLatin1String kCommentsText{"Text8"};
// The output folder; a missing key reads as the desktop folder.
inline constexpr QLatin1String kOutputFolder{"Text13"};

// The property window's option buttons. "Do not change" is selected when
// nothing was saved.
inline constexpr Flag kTitleUseFileName{QLatin1String("Option1"), false};
inline constexpr Flag kTitleDoNotChange{QLatin1String("Option2"), true};
inline constexpr Flag kTitleChangeTo{QLatin1String("Option3"), false};
inline constexpr Flag kSubjectChangeTo{QLatin1String("Option4"), false};
inline constexpr Flag kSubjectDoNotChange{QLatin1String("Option5"), true};
inline constexpr Flag kKeywordsDoNotChange{QLatin1String("Option14"), true};
inline constexpr Flag kKeywordsChangeTo{QLatin1String("Option15"), false};
inline constexpr Flag kCommentsDoNotChange{QLatin1String("Option16"), true};
inline constexpr Flag kCommentsChangeTo{QLatin1String("Option17"), false};

// The window "More Properties": the author's choice and text, keywords to
// add and to remove, whether the texts are made from each file, and the
// custom properties as JSON ([{"name", "type", "value"}], type "" removes).
inline constexpr Flag kAuthorChangeTo{QLatin1String("AuthorChangeTo"), false};
inline constexpr QLatin1String kAuthorText{"AuthorText"};
inline constexpr QLatin1String kAddKeywords{"AddKeywords"};
inline constexpr QLatin1String kRemoveKeywords{"RemoveKeywords"};
inline constexpr Flag kTextsFromFile{QLatin1String("TextsFromFile"), false};
inline constexpr QLatin1String kCustomProperties{"CustomProperties"};

}  // namespace vm::SettingsKey
