#pragma once
// Where the office is installed, and the pieces of it this bridge needs.
#include <QString>

namespace vm::engines::office {

struct OfficeInstallation {
  QString programFolder;  // holds soffice.bin, fundamentalrc and the libraries
  QString executable;     // program/soffice.bin
};

// hint: an installation folder or its program folder; empty: VELLUMARK_OFFICE,
// then soffice found on the PATH, then builtInHome. Fails with a description
// when no usable office is there.
OfficeInstallation FindOffice(const QString& hint, const QString& builtInHome);

}  // namespace vm::engines::office
