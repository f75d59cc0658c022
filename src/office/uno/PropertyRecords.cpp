/*
 * Turns bridge record values and names into the forms the document-property code compares and
 * sets. Values may be bool, int16 or text; any other alternative maps to empty text or false.
 */
#include "office/uno/PropertyRecords.h"

namespace vm::office {

// Example: " a, ,b " gives ["a", "b"], and empty text gives an empty list.
QStringList SplitKeywords(const QString& text) {
  QStringList keywords;
  for (const QString& piece : text.split(QLatin1Char(','))) {
    const QString keyword = piece.trimmed();
    if (!keyword.isEmpty()) keywords << keyword;
  }
  return keywords;
}

QString JoinKeywords(const QStringList& keywords) { return keywords.join(QStringLiteral(", ")); }

QString RecordText(const Any& value) {
  if (const auto* text = std::get_if<QString>(&value)) return *text;
  if (const auto* flag = std::get_if<bool>(&value))
    return *flag ? QStringLiteral("True") : QStringLiteral("False");
  if (const auto* number = std::get_if<std::int16_t>(&value)) return QString::number(*number);
  return {};
}

bool RecordFlag(const Any& value) {
  if (const auto* flag = std::get_if<bool>(&value)) return *flag;
  if (const auto* number = std::get_if<std::int16_t>(&value)) return *number != 0;
  // Only "true" in any case counts as true; "1" or "yes" as text give false.
  if (const auto* text = std::get_if<QString>(&value))
    return text->compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
  return false;
}

QString RecordKey(const QString& name) {
  QString key = name.toLower();
  // 11 is the length of "properties.". The name is lowered first, so "Properties.Title" becomes
  // "title".
  if (key.startsWith(QStringLiteral("properties."))) key.remove(0, 11);
  return key;
}

}  // namespace vm::office
