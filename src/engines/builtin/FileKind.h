#pragma once
// Names what a file is when it is not an OpenDocument spreadsheet package, so
// that the error box can say it.
#include <QByteArray>
#include <QString>

namespace vm::engines::builtin {

inline constexpr char kSpreadsheetType[] = "application/vnd.oasis.opendocument.spreadsheet";
inline constexpr char kSpreadsheetTemplateType[] =
    "application/vnd.oasis.opendocument.spreadsheet-template";

// Completes "The file "x" ..." for a file that no ZIP reader accepts, judged
// by its first bytes ("is a flat XML spreadsheet (.fods), which ...").
QString WhatIsNotAZip(const QByteArray& head);

// A flat OpenDocument file that declares another kind of document than a
// spreadsheet, judged by its first bytes.
bool IsFlatXmlOfAnotherKind(const QByteArray& head);

// "an OpenDocument text document (application/vnd.oasis.opendocument.text)".
QString DocumentKindName(const QString& mediaType);

}  // namespace vm::engines::builtin
