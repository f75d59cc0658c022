#pragma once
// The failures an engine throws that a caller treats apart from the rest: the
// engine choice sends another format to the office, and a front end may say
// what a file is when no office is there to convert it.
#include <QByteArray>
#include <QString>
#include <utility>

#include "shell/Failure.h"

namespace vm::engine {

// The office that a file or the chosen engine needs cannot be found (not
// installed, or pointed away). A front end may say what the file is instead.
class OfficeMissing : public Failure {
 public:
  using Failure::Failure;
};

// The file is no spreadsheet package at all but another format (flat XML,
// another kind of document, a ZIP of another kind, plain text). Damaged,
// encrypted and empty packages are plain failures.
class OtherFormatFailure : public Failure {
 public:
  // mayBeSpreadsheet: an office may still open it as a spreadsheet (a flat
  // XML spreadsheet, a workbook of another format, text to read as a table);
  // false for what declares itself another kind of document (a text, a
  // drawing), which must never become a spreadsheet.
  OtherFormatFailure(const QString& name, const QString& whatItIs, bool mayBeSpreadsheet = true)
      : Failure(QStringLiteral("The file \"%1\" %2.").arg(name, whatItIs)),
        whatItIs_(whatItIs),
        mayBeSpreadsheet_(mayBeSpreadsheet) {}
  // Completes "The file "name" ...".
  const QString& whatItIs() const { return whatItIs_; }
  bool mayBeSpreadsheet() const { return mayBeSpreadsheet_; }

 private:
  QString whatItIs_;
  bool mayBeSpreadsheet_;
};

// The folder a file was to be saved in refuses every file: it is gone,
// read-only, closed to this user or full. Every further save into it would
// fail the same way, so a run stops at the first one.
class FolderFailure : public Failure {
 public:
  FolderFailure(const QString& description, QByteArray folder)
      : Failure(description), folder_(std::move(folder)) {}
  const QByteArray& folder() const { return folder_; }

 private:
  QByteArray folder_;
};

// Nothing more can be saved in this run at all, wherever it goes: the undo
// journal it writes before every replacement cannot be written. A run stops
// at the first one, in place too, and says so once.
class RunFailure : public Failure {
 public:
  using Failure::Failure;
};

}  // namespace vm::engine
