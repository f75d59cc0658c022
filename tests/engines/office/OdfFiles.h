#pragma once
// Spreadsheets made for the tests, and what a saved one says about itself:
// written and read with libzip and pugixml, never through the office.
#include <QString>
#include <QStringList>
#include <optional>

namespace vm::test {

struct OdfMeta {
  QString title, subject, description;
  QStringList keywords;
  QString initialCreator, creationDate;
  QString editingCycles;
};

struct OdfFile {
  QString mimetype;
  QString modifiedBy;           // dc:creator, who saved it last
  std::optional<OdfMeta> meta;  // nothing when there is no meta.xml
};

// What the files made here say about themselves unless a test says otherwise.
inline const OdfMeta kMadeMeta = {QStringLiteral("Made title"),
                                  QStringLiteral("Made subject"),
                                  QStringLiteral("Made comments"),
                                  {QStringLiteral("one"), QStringLiteral("two words")},
                                  QStringLiteral("Ada Example"),
                                  QStringLiteral("2019-03-04T05:06:07"),
                                  QStringLiteral("7")};

// A small spreadsheet (or template) with these properties.
void MakeSpreadsheet(const QString& path, const OdfMeta& meta, bool asTemplate = false);
// Empty when the file is no ZIP package.
std::optional<OdfFile> ReadOdf(const QString& path);

inline const QString kSpreadsheetType =
    QStringLiteral("application/vnd.oasis.opendocument.spreadsheet");
inline const QString kTemplateType =
    QStringLiteral("application/vnd.oasis.opendocument.spreadsheet-template");

}  // namespace vm::test
