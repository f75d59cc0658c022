/*
 * Keeps one constant table of document kinds, each an extension, a family and, for OpenDocument
 * kinds, a media type. Every question is answered by scanning that table in order: lookup by
 * extension, the list of extensions, whether a kind is a spreadsheet package, and whether a
 * KindSet takes it. Returned pointers and spans point into the static table and stay valid for the
 * whole run.
 */
#include "engine/DocumentKinds.h"

#include <array>

namespace vm::engine {
namespace {

constexpr auto kOdf = DocumentFamily::OpenDocument;
constexpr auto kFlat = DocumentFamily::FlatOpenDocument;
constexpr auto kOoxml = DocumentFamily::OfficeOpenXml;

// Builds the media type by joining string literals at compile time: VM_ODF_TYPE("text") gives the
// full text type. It is undefined after the table.
#define VM_ODF_TYPE(kind) "application/vnd.oasis.opendocument." kind

// Databases (.odb) are left out: their properties live elsewhere.
constexpr std::array kKinds = {
    DocumentKind{"ods", kOdf, VM_ODF_TYPE("spreadsheet")},
    DocumentKind{"ots", kOdf, VM_ODF_TYPE("spreadsheet-template")},
    DocumentKind{"odt", kOdf, VM_ODF_TYPE("text")},
    DocumentKind{"ott", kOdf, VM_ODF_TYPE("text-template")},
    DocumentKind{"odm", kOdf, VM_ODF_TYPE("text-master")},
    DocumentKind{"otm", kOdf, VM_ODF_TYPE("text-master-template")},
    DocumentKind{"oth", kOdf, VM_ODF_TYPE("text-web")},
    DocumentKind{"odp", kOdf, VM_ODF_TYPE("presentation")},
    DocumentKind{"otp", kOdf, VM_ODF_TYPE("presentation-template")},
    DocumentKind{"odg", kOdf, VM_ODF_TYPE("graphics")},
    DocumentKind{"otg", kOdf, VM_ODF_TYPE("graphics-template")},
    DocumentKind{"odf", kOdf, VM_ODF_TYPE("formula")},
    DocumentKind{"otf", kOdf, VM_ODF_TYPE("formula-template")},
    DocumentKind{"odc", kOdf, VM_ODF_TYPE("chart")},
    DocumentKind{"otc", kOdf, VM_ODF_TYPE("chart-template")},
    DocumentKind{"odi", kOdf, VM_ODF_TYPE("image")},
    DocumentKind{"oti", kOdf, VM_ODF_TYPE("image-template")},
    DocumentKind{"fods", kFlat, VM_ODF_TYPE("spreadsheet")},
    DocumentKind{"fodt", kFlat, VM_ODF_TYPE("text")},
    DocumentKind{"fodp", kFlat, VM_ODF_TYPE("presentation")},
    DocumentKind{"fodg", kFlat, VM_ODF_TYPE("graphics")},
    DocumentKind{"docx", kOoxml, ""},
    DocumentKind{"docm", kOoxml, ""},
    DocumentKind{"dotx", kOoxml, ""},
    DocumentKind{"dotm", kOoxml, ""},
    DocumentKind{"xlsx", kOoxml, ""},
    DocumentKind{"xlsm", kOoxml, ""},
    DocumentKind{"xltx", kOoxml, ""},
    DocumentKind{"xltm", kOoxml, ""},
    DocumentKind{"pptx", kOoxml, ""},
    DocumentKind{"pptm", kOoxml, ""},
    DocumentKind{"potx", kOoxml, ""},
    DocumentKind{"potm", kOoxml, ""},
    DocumentKind{"ppsx", kOoxml, ""},
    DocumentKind{"ppsm", kOoxml, ""},
};

#undef VM_ODF_TYPE

}  // namespace

std::span<const DocumentKind> DocumentKinds() { return kKinds; }

const DocumentKind* DocumentKindOf(QStringView extension) {
  for (const DocumentKind& kind : kKinds)
    if (extension.compare(QLatin1String(kind.extension), Qt::CaseInsensitive) == 0) return &kind;
  return nullptr;
}

QStringList DocumentExtensions() {
  QStringList extensions;
  for (const DocumentKind& kind : kKinds) extensions << QLatin1String(kind.extension);
  return extensions;
}

bool IsSpreadsheetPackage(const DocumentKind& kind) {
  // Both tests count. fods declares the spreadsheet media type but is flat, so it is false. The
  // prefix takes "spreadsheet" and "spreadsheet-template", which means ods and ots.
  return kind.family == DocumentFamily::OpenDocument &&
         QLatin1String(kind.mediaType)
             .startsWith(QLatin1String("application/vnd.oasis.opendocument.spreadsheet"));
}

bool Takes(KindSet set, const DocumentKind& kind) {
  // Spreadsheets takes only ods and ots; All takes every kind.
  return set == KindSet::All || IsSpreadsheetPackage(kind);
}

}  // namespace vm::engine
