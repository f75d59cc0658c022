// The table of kinds by extension and the built-in engine, which judges
// files by their media type, agree: a folder scan takes no kind the engine
// refuses and leaves out none it changes.
#include "engine/DocumentKinds.h"

#include <gtest/gtest.h>

#include <QSet>

#include "engines/builtin/FileKind.h"

namespace vm {
namespace {

using engine::DocumentExtensions;
using engine::DocumentFamily;
using engine::DocumentKind;
using engine::DocumentKindOf;
using engine::IsSpreadsheetPackage;
using engines::builtin::IsAccepted;
// What the command line's engine opens.
constexpr auto kEvery = engine::KindSet::All;

TEST(DocumentKinds, EveryOpenDocumentKindOfTheTableIsOneTheEngineTakes) {
  QSet<QString> extensions;
  for (const DocumentKind& kind : engine::DocumentKinds()) {
    EXPECT_FALSE(extensions.contains(kind.extension)) << kind.extension;
    extensions.insert(kind.extension);
    EXPECT_EQ(QString(kind.extension), QString(kind.extension).toLower());
    if (kind.family == DocumentFamily::OfficeOpenXml) continue;
    EXPECT_TRUE(IsAccepted(kind.mediaType, kEvery)) << kind.extension;
  }
  EXPECT_FALSE(IsAccepted("application/vnd.oasis.opendocument.base", kEvery));
  EXPECT_EQ(DocumentKindOf(u"odb"), nullptr);
}

TEST(DocumentKinds, EveryPackageKindTheEngineTakesHasAnExtension) {
  QSet<QString> inTable;
  for (const DocumentKind& kind : engine::DocumentKinds())
    if (kind.family == DocumentFamily::OpenDocument) inTable.insert(kind.mediaType);
  // Every kind ODF names; web pages have no template kind of their own.
  for (const char* base : {"text", "text-master", "text-web", "spreadsheet", "presentation",
                           "graphics", "chart", "formula", "image", "base", "database"}) {
    for (const char* suffix : {"", "-template"}) {
      const QString type = QStringLiteral("application/vnd.oasis.opendocument.") + base + suffix;
      if (type.endsWith("text-web-template")) continue;
      EXPECT_EQ(IsAccepted(type, kEvery), inTable.contains(type)) << type.toStdString();
    }
  }
}

TEST(DocumentKinds, FoundByExtensionInAnyCase) {
  ASSERT_NE(DocumentKindOf(u"DOCX"), nullptr);
  EXPECT_EQ(DocumentKindOf(u"DOCX")->family, DocumentFamily::OfficeOpenXml);
  EXPECT_EQ(DocumentKindOf(u"fodt")->family, DocumentFamily::FlatOpenDocument);
  EXPECT_TRUE(IsSpreadsheetPackage(*DocumentKindOf(u"Ots")));
  EXPECT_FALSE(IsSpreadsheetPackage(*DocumentKindOf(u"fods")));  // keeps its own extension
  EXPECT_FALSE(IsSpreadsheetPackage(*DocumentKindOf(u"xlsx")));
  EXPECT_EQ(DocumentKindOf(u"xls"), nullptr);
  EXPECT_EQ(DocumentKindOf(u""), nullptr);
  EXPECT_EQ(DocumentExtensions().size(), qsizetype(engine::DocumentKinds().size()));
}

}  // namespace
}  // namespace vm
