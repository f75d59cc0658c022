#pragma once
// The command line: which command, on which paths, with which choices. Every
// mistake is a UsageError with a one-line message; nothing has been touched
// when one is thrown.
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

#include "engine/CustomProperties.h"
#include "engine/EngineKind.h"
#include "plan/FileChanges.h"

namespace vm::cli {

enum class Command { Help, Version, Show, Set, Export, Import, Undo };
enum class ExportFormat { Csv, Json };

using plan::PropertyRule;

struct Options {
  Command command = Command::Help;
  QStringList paths;           // files and folders; for import the table; for undo the run
  QString filesFrom;           // --files-from: more paths from this list ("-": stdin)
  bool nullSeparated = false;  // --null: that list is NUL-separated
  QStringList extensions;  // --include, --include-templates: what folder scans take besides .ods
  PropertyRule title, subject, keywords, comments;
  PropertyRule author;  // --author TEXT only
  QString addKeywords, removeKeywords;
  engine::CustomChanges custom;  // --set NAME=VALUE[:TYPE], --unset NAME
  bool fromSettings = false;
  QString outputFolder;  // empty unless --output (set, import)
  QString exportTo;      // export's --output FILE: .ods for the table as a spreadsheet, else CSV
  bool inPlace = false;
  std::optional<engine::EngineKind> engine;  // none: the program's own choice
  bool dryRun = false;
  int jobs = 0;  // 0: one per core
  bool json = false;
  ExportFormat exportFormat = ExportFormat::Csv;
  bool quiet = false;
  bool keepMtime = false;
  bool refuseSigned = false;
  bool noClobber = false;  // --no-clobber: an output that exists is left alone
  bool noUndo = false;     // set, import: keep no undo journal
  bool listRuns = false;   // undo --list

  bool ChangesKeywords() const {
    return keywords.Changes() || !addKeywords.isEmpty() || !removeKeywords.isEmpty();
  }
};

class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// arguments as main receives them, the program's name first.
Options ParseOptions(const QStringList& arguments);

}  // namespace vm::cli
