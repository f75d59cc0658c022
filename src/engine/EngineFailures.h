#pragma once
// The failures an engine throws that a caller treats apart from the rest: the
// engine choice sends another format to the office, and a front end may say
// what a file is when no office is there to convert it.
#include <QString>

#include "shell/Failure.h"

namespace vm::engine {

// The office that a file or the chosen engine needs cannot be found (not
// installed, or pointed away). A front end may say what the file is instead.
class OfficeMissing : public Failure {
 public:
  using Failure::Failure;
};

// The file is no spreadsheet package at all but another format (flat XML,
// another kind of document, a ZIP of another kind, plain text), which an
// office may still convert. Damaged, encrypted and empty packages are plain
// failures.
class OtherFormatFailure : public Failure {
 public:
  OtherFormatFailure(const QString& name, const QString& whatItIs)
      : Failure(QStringLiteral("The file \"%1\" %2.").arg(name, whatItIs)), whatItIs_(whatItIs) {}
  // Completes "The file "name" ...".
  const QString& whatItIs() const { return whatItIs_; }

 private:
  QString whatItIs_;
};

}  // namespace vm::engine
