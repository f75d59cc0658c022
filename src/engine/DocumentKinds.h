#pragma once
// The kinds of document whose properties this program changes, by the
// extension their files carry. Engines judge a file by its content; this
// table is for what goes by names: which files a folder scan may take, which
// extension a result keeps, and what the command line tells a user.
#include <QString>
#include <QStringList>
#include <QStringView>
#include <span>

namespace vm::engine {

enum class DocumentFamily {
  OpenDocument,      // a ZIP package with meta.xml
  FlatOpenDocument,  // one XML file with office:meta
  OfficeOpenXml,     // a ZIP package with docProps/core.xml
};

struct DocumentKind {
  const char* extension;  // lower case, without the dot
  DocumentFamily family;
  // The OpenDocument media type its files declare; empty for Office Open XML,
  // whose main part says what it is.
  const char* mediaType;
};

// Every kind the built-in engine reads and changes in its own format,
// OpenDocument spreadsheets first.
std::span<const DocumentKind> DocumentKinds();

// The kind of an extension (any case, without the dot); none when the engine
// reads no such kind.
const DocumentKind* DocumentKindOf(QStringView extension);

// Which kinds a caller takes: the windows keep to spreadsheets unless told
// otherwise; the command line takes every kind.
enum class KindSet { Spreadsheets, All };
bool Takes(KindSet set, const DocumentKind& kind);

// The extensions of DocumentKinds(), in its order.
QStringList DocumentExtensions();

// True for an OpenDocument spreadsheet package (.ods, .ots), which a save
// into an output folder names .ods; every other kind keeps its extension.
bool IsSpreadsheetPackage(const DocumentKind& kind);

}  // namespace vm::engine
