#pragma once
// Names what a file is when it is not an OpenDocument spreadsheet package, so
// that the error box can say it.
#include <QByteArray>
#include <QString>

#include <optional>

#include "engine/DocumentKinds.h"

namespace vm::engines::builtin {

inline constexpr char kSpreadsheetType[] = "application/vnd.oasis.opendocument.spreadsheet";
inline constexpr char kSpreadsheetTemplateType[] =
    "application/vnd.oasis.opendocument.spreadsheet-template";


// True for an OpenDocument media type the engine takes under kinds: a
// spreadsheet or its template, and with every kind also text, master, web,
// presentation, drawing, chart, formula and image documents and their
// templates (not databases, whose properties live elsewhere).
bool IsAccepted(const QString& mediaType, engine::KindSet kinds);
bool IsSpreadsheetType(const QString& mediaType);
bool IsTemplateType(const QString& mediaType);

// Completes "The file "x" ..." for a file that no ZIP reader accepts, judged
// by its first bytes ("is a flat XML spreadsheet (.fods), which ...").
QString WhatIsNotAZip(const QByteArray& head);

// A flat OpenDocument file that declares another kind of document than a
// spreadsheet, judged by its first bytes.
bool IsFlatXmlOfAnotherKind(const QByteArray& head);
// Where a compound file's directory starts (its first sector, as the header
// in head says), for reading the names of its streams; none for other files.
std::optional<qint64> CompoundDirectoryAt(const QByteArray& head);
// How much of the directory tells what a compound file is.
inline constexpr qint64 kCompoundDirectoryBytes = 4096;

// Whether an office might still open a file that is no ZIP package as a
// spreadsheet (a flat XML spreadsheet, text to read as a table), judged by
// its first bytes: not what declares another kind of document, a compound
// file (an older binary document or a password-protected one, which the
// office could only convert or ask a password for) or a file of blanks.
bool OfficeMayOpenAsSpreadsheet(const QByteArray& head);
// True when head (a file's first bytes) begins like an XML document.
bool LooksLikeXml(const QByteArray& head);

// "an OpenDocument text document (application/vnd.oasis.opendocument.text)".
QString DocumentKindName(const QString& mediaType);

}  // namespace vm::engines::builtin
