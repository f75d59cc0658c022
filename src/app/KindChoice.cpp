/*
 * Turns the kind choice into a stored setting and into the file patterns used by the add dialog
 * and the folder scan. Writing a choice also drops the current engine, so the next one is made for
 * the new kinds.
 */
#include "app/KindChoice.h"

#include "engine/DocumentKinds.h"
#include "engines/EngineChoice.h"
#include "gather/AddFolder.h"
#include "shell/Settings.h"
#include "shell/SettingsKeys.h"
#include "shell/Texts.h"

namespace vm {
namespace {

// These are patterns for every extension the document kinds list, which is used when All is
// chosen.
QStringList AllKindsPatterns() { return ExtensionPatterns(engine::DocumentExtensions()); }

}  // namespace

KindChoice ReadKindChoice() { return engines::ChosenKinds(); }

void WriteKindChoice(KindChoice choice) {
  // Any choice other than All is stored as the spreadsheets value.
  WriteSetting(SettingsKey::kKinds, choice == KindChoice::All ? SettingsKey::kKindsAll
                                                              : SettingsKey::kKindsSpreadsheets);
  engines::SetCurrentEngine(nullptr);
}

OpenFilesRequest AddFilesRequest(KindChoice choice) {
  OpenFilesRequest request;
  request.title = Text::kAddFilesTitle;
  if (choice == KindChoice::All) {
    request.patterns = AllKindsPatterns();
    request.filterDescription = Text::kAddAllKindsFilter;
  } else {
    request.filterDescription = Text::kAddFilesFilter;
    // The dialog offers .ots templates as well, whereas FolderPatterns searches .ods files only.
    request.patterns = {QStringLiteral("*.ods"), QStringLiteral("*.ots")};
  }
  return request;
}

QStringList FolderPatterns(KindChoice choice) {
  if (choice == KindChoice::All) return AllKindsPatterns();
  return {QStringLiteral("*.ods")};  // templates are not searched for
}

}  // namespace vm
