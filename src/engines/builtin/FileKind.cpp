/*
 * Classifies a file from its first bytes, and OpenDocument media types from their text, for the
 * opening code and its error messages. The byte tests see only the head buffer the caller passes,
 * so a mimetype attribute or stream name past its end goes unseen. WhatIsNotAZip runs its tests in
 * a fixed order, each later test relying on the earlier ones having ruled out empty, ZIP-like and
 * compound heads.
 */
#include "engines/builtin/FileKind.h"

#include <QRegularExpression>
#include <optional>

namespace vm::engines::builtin {
namespace {

// Counts control bytes other than tab, newline and carriage return; the head is text while they
// are under one in twenty. With 256 bytes, 12 of them pass (240 < 256) and 13 fail (260). An empty
// head is never text.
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
  // Only a UTF-8 byte-order mark is dropped before trimming, so a head in another encoding is not
  // XML here.
  QByteArray text = head.startsWith("\xEF\xBB\xBF") ? head.mid(3) : head;
  text = text.trimmed();
  return text.startsWith('<') ? text : QByteArray();
}

// The document type a flat OpenDocument file declares; none for other files.
std::optional<QString> FlatXmlType(const QByteArray& head) {
  const QByteArray xml = XmlStart(head);
  // The office namespace may stand anywhere in the head; an XML head without it gives none rather
  // than an empty type.
  if (xml.isEmpty() || !xml.contains("urn:oasis:names:tc:opendocument:xmlns:office:1.0"))
    return std::nullopt;
  // The first attribute ending in :mimetype wins, whatever its prefix. When none is in the head,
  // captured(1) is empty, so the result holds an empty type rather than none.
  static const QRegularExpression mimetype(QStringLiteral(R"(:mimetype\s*=\s*["']([^"']*)["'])"));
  return mimetype.match(QString::fromUtf8(xml)).captured(1);
}

constexpr QLatin1StringView kOdfTypePrefix("application/vnd.oasis.opendocument.");
constexpr char kCompoundMagic[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

// A stream's name as a compound file's directory holds it (UTF-16LE).
bool HoldsStream(const QByteArray& head, const char* name) {
  QByteArray wide;
  // Each byte of the ASCII name is followed by a zero byte, so "Book" becomes B,0,o,0,o,0,k,0.
  for (const char* c = name; *c; ++c) wide.append(*c).append('\0');
  return head.contains(wide);
}

// What a compound file is, by the streams its directory names where the
// first bytes hold it.
QString WhatCompoundFileIs(const QByteArray& head) {
  // Encryption is tested first, so a directory naming an encrypted package beside another stream
  // is reported as password-protected.
  if (HoldsStream(head, "EncryptedPackage"))
    return QStringLiteral(
        "is a password-protected Office Open XML document (an encrypted package in a compound "
        "file): its properties cannot be read without the password");
  static const std::pair<const char*, const char*> kinds[] = {
      {"WordDocument", "an older binary Word document (.doc)"},
      {"Workbook", "an older binary Excel workbook (.xls)"},
      {"Book", "an older binary Excel workbook (.xls)"},
      {"PowerPoint Document", "an older binary PowerPoint presentation (.ppt)"},
  };
  // The first stream in table order that is found decides the kind.
  for (const auto& [stream, kind] : kinds)
    if (HoldsStream(head, stream))
      return QStringLiteral(
                 "is %1, a compound file and not a ZIP package: the built-in engine "
                 "does not read its properties")
          .arg(QLatin1String(kind));
  return QStringLiteral(
      "is a compound file, not a ZIP package: an older binary office document or a "
      "password-protected one, whose properties the built-in engine does not read");
}

// Nothing but blanks: no document at all.
bool IsBlank(const QByteArray& head) { return !head.isEmpty() && head.trimmed().isEmpty(); }

}  // namespace

bool IsFlatXmlOfAnotherKind(const QByteArray& head) {
  const std::optional<QString> type = FlatXmlType(head);
  // A flat file without a mimetype attribute has an empty type, so it does not count as another
  // kind.
  return type && !type->isEmpty() && !IsSpreadsheetType(*type);
}

bool IsSpreadsheetType(const QString& mediaType) {
  return mediaType == QLatin1String(kSpreadsheetType) ||
         mediaType == QLatin1String(kSpreadsheetTemplateType);
}

bool IsTemplateType(const QString& mediaType) {
  return mediaType.startsWith(kOdfTypePrefix) && mediaType.endsWith(QLatin1String("-template"));
}

bool IsAccepted(const QString& mediaType, engine::KindSet kinds) {
  if (IsSpreadsheetType(mediaType)) return true;
  if (kinds == engine::KindSet::Spreadsheets || !mediaType.startsWith(kOdfTypePrefix)) return false;
  static const char* const kOthers[] = {"text",     "text-master", "text-web", "presentation",
                                        "graphics", "chart",       "formula",  "image"};
  QStringView kind = QStringView(mediaType).mid(kOdfTypePrefix.size());
  // Nine is the length of "-template", so "presentation-template" is looked up as "presentation"
  // and each listed kind's template is taken too; "base" is not in the list.
  if (kind.endsWith(QLatin1String("-template"))) kind.chop(9);
  for (const char* other : kOthers)
    if (kind == QLatin1String(other)) return true;
  return false;
}

// Order matters: blanks are caught before the text test, which they would pass, and a flat
// spreadsheet is told apart before the plain XML message.
QString WhatIsNotAZip(const QByteArray& head) {
  if (head.isEmpty()) return QStringLiteral("is empty (0 bytes), not a spreadsheet package");
  if (head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06"))
    return QStringLiteral(
        "is a damaged package: it begins like a ZIP package, but its central directory is "
        "missing or cut off");
  if (head.startsWith(kCompoundMagic)) return WhatCompoundFileIs(head);
  if (IsBlank(head))
    return QStringLiteral("is not a ZIP package: it holds nothing but %1 blank byte(s)")
        .arg(head.size());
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

std::optional<qint64> CompoundDirectoryAt(const QByteArray& head) {
  // The header fields read below end at offset 0x33.
  if (!head.startsWith(kCompoundMagic) || head.size() < 0x34) return std::nullopt;
  const auto* b = reinterpret_cast<const unsigned char*>(head.constData());
  // Both fields are little-endian. Sectors are 1 << shift bytes, so the accepted shifts 7 to 16
  // mean 128 to 65536 bytes.
  const int shift = b[0x1E] | (b[0x1F] << 8);
  const quint32 sector = quint32(b[0x30]) | (quint32(b[0x31]) << 8) | (quint32(b[0x32]) << 16) |
                         (quint32(b[0x33]) << 24);
  // Sector numbers from 0xFFFFFFFA up are refused. For sector 1 and shift 9 the result is (1 + 1)
  // << 9 = 1024.
  if (shift < 7 || shift > 16 || sector >= 0xFFFFFFFA) return std::nullopt;
  // Sector n starts after the header, which fills sector -1.
  return (qint64(sector) + 1) << shift;
}

bool OfficeMayOpenAsSpreadsheet(const QByteArray& head) {
  // Any other head, plain text or unknown binary included, counts as one an office might open.
  return !IsFlatXmlOfAnotherKind(head) && !head.startsWith(kCompoundMagic) && !IsBlank(head) &&
         !head.isEmpty();
}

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
  // Types outside the tables still get "a document", and the media type is always added in
  // parentheses.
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
