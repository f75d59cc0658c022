#include "engines/builtin/FileKind.h"

#include <QRegularExpression>
#include <optional>

namespace vm::engines::builtin {
namespace {

bool LooksLikeText(const QByteArray& head) {
  if (head.isEmpty()) return false;
  qsizetype odd = 0;
  for (char c : head) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') ++odd;
  }
  return odd * 20 < head.size();
}

// The XML text at the start of head, without a byte-order mark or leading
// blanks; empty when head is no XML.
QByteArray XmlStart(const QByteArray& head) {
  QByteArray text = head.startsWith("\xEF\xBB\xBF") ? head.mid(3) : head;
  text = text.trimmed();
  return text.startsWith('<') ? text : QByteArray();
}

// The document type a flat OpenDocument file declares; none for other files.
std::optional<QString> FlatXmlType(const QByteArray& head) {
  const QByteArray xml = XmlStart(head);
  if (xml.isEmpty() || !xml.contains("urn:oasis:names:tc:opendocument:xmlns:office:1.0"))
    return std::nullopt;
  static const QRegularExpression mimetype(QStringLiteral(R"(:mimetype\s*=\s*["']([^"']*)["'])"));
  return mimetype.match(QString::fromUtf8(xml)).captured(1);
}

constexpr QLatin1StringView kOdfTypePrefix("application/vnd.oasis.opendocument.");

}  // namespace

bool IsFlatXmlOfAnotherKind(const QByteArray& head) {
  const std::optional<QString> type = FlatXmlType(head);
  return type && !type->isEmpty() && !IsSpreadsheetType(*type);
}

bool IsSpreadsheetType(const QString& mediaType) {
  return mediaType == QLatin1String(kSpreadsheetType) ||
         mediaType == QLatin1String(kSpreadsheetTemplateType);
}

bool IsTemplateType(const QString& mediaType) {
  return mediaType.startsWith(kOdfTypePrefix) && mediaType.endsWith(QLatin1String("-template"));
}

bool IsAccepted(const QString& mediaType, DocumentKinds kinds) {
  if (IsSpreadsheetType(mediaType)) return true;
  if (kinds == DocumentKinds::Spreadsheets || !mediaType.startsWith(kOdfTypePrefix)) return false;
  static const char* const kOthers[] = {"text",     "text-master", "text-web", "presentation",
                                        "graphics", "chart",       "formula",  "image"};
  QStringView kind = QStringView(mediaType).mid(kOdfTypePrefix.size());
  if (kind.endsWith(QLatin1String("-template"))) kind.chop(9);
  for (const char* other : kOthers)
    if (kind == QLatin1String(other)) return true;
  return false;
}

QString WhatIsNotAZip(const QByteArray& head) {
  if (head.isEmpty()) return QStringLiteral("is empty (0 bytes), not a spreadsheet package");
  if (head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06"))
    return QStringLiteral(
        "is a damaged package: it begins like a ZIP package, but its central directory is "
        "missing or cut off");
  if (head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
    return QStringLiteral(
        "is not a ZIP package but a compound file: an older binary office document or a "
        "password-protected Office Open XML document, not an OpenDocument spreadsheet");
  if (const std::optional<QString> type = FlatXmlType(head)) {
    if (IsSpreadsheetType(*type))
      return QStringLiteral(
          "is a flat XML spreadsheet (.fods), which the built-in engine does not support");
    if (!type->isEmpty())
      return QStringLiteral("is a flat XML file of another kind of document: %1")
          .arg(DocumentKindName(*type));
    return QStringLiteral("is a flat XML OpenDocument file, not a spreadsheet package");
  }
  if (!XmlStart(head).isEmpty()) return QStringLiteral("is an XML file, not a ZIP package");
  if (LooksLikeText(head)) return QStringLiteral("is not a ZIP package (it looks like plain text)");
  return QStringLiteral("is not a ZIP package");
}

bool LooksLikeXml(const QByteArray& head) { return !XmlStart(head).isEmpty(); }

QString DocumentKindName(const QString& mediaType) {
  static const QLatin1String odf("application/vnd.oasis.opendocument.");
  static const std::pair<const char*, const char*> kinds[] = {
      {"text", "an OpenDocument text document"},
      {"text-template", "an OpenDocument text template"},
      {"text-master", "an OpenDocument master document"},
      {"text-web", "an OpenDocument web page"},
      {"graphics", "an OpenDocument drawing"},
      {"graphics-template", "an OpenDocument drawing template"},
      {"presentation", "an OpenDocument presentation"},
      {"presentation-template", "an OpenDocument presentation template"},
      {"chart", "an OpenDocument chart"},
      {"formula", "an OpenDocument formula"},
      {"image", "an OpenDocument image"},
      {"base", "an OpenDocument database"},
  };
  QString name = QStringLiteral("a document");
  if (mediaType.startsWith(odf)) {
    const QString kind = mediaType.mid(odf.size());
    for (const auto& [suffix, text] : kinds)
      if (kind == QLatin1String(suffix)) name = QLatin1String(text);
  } else if (mediaType.startsWith(QLatin1String("application/vnd.sun.xml."))) {
    name = QStringLiteral("a document in the older format that came before OpenDocument");
  }
  return QStringLiteral("%1 (%2)").arg(name, mediaType);
}

}  // namespace vm::engines::builtin
