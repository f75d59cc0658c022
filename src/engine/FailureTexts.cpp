/*
 * Builds the fixed failure texts a user reads; two of them fill names into their wording with
 * QString::arg.
 */
#include "engine/FailureTexts.h"

namespace vm::engine {

QString DocumentClosedText() { return QStringLiteral("The document has been closed."); }

QString AlreadyClosedText() { return QStringLiteral("The document has already been closed."); }

QString NotLocalText(const QString& location) {
  return QStringLiteral("Only local files can be worked on, not \"%1\".").arg(location);
}

// The two-argument arg fills %1 and %2 in one pass, so a '%' inside the file name is not read as a
// placeholder.
QString NeedsOfficeText(const QString& fileName, const QString& whatItIs) {
  return QStringLiteral(
             "The file \"%1\" %2. Converting it needs LibreOffice, which cannot be found on this "
             "computer.")
      .arg(fileName, whatItIs);
}

QString NoCustomPropertiesText() {
  return QStringLiteral(
      "This engine cannot change custom properties; the built-in engine can (--engine builtin).");
}

QString NoOfficeInBuildText() {
  return QStringLiteral("This build of the program has no office engine.");
}

}  // namespace vm::engine
