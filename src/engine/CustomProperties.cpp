/*
 * Converts between custom property values as a user types them and the notation documents store.
 * kNames maps each type to its name, one checker per type accepts or normalizes the text, and
 * ParseTypedText and TypedText read and write the "VALUE:TYPE" form so that one reads back what
 * the other writes.
 */
#include "engine/CustomProperties.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

namespace vm::engine {
namespace {

// The single table for type names in both directions; CustomTypeNames lists them in this order.
constexpr std::pair<CustomType, const char*> kNames[] = {{CustomType::Text, "text"},
                                                         {CustomType::Number, "number"},
                                                         {CustomType::Date, "date"},
                                                         {CustomType::Boolean, "boolean"},
                                                         {CustomType::Duration, "duration"}};

std::optional<QString> Number(const QString& text) {
  bool ok = false;
  // Parsed in the C locale, so "3.5" passes and "3,5" fails. The text itself is returned
  // unchanged.
  QLocale::c().toDouble(text, &ok);
  return ok ? std::optional(text) : std::nullopt;
}

std::optional<QString> Date(const QString& text) {
  // A plain date is tried first, then a date with time such as "2024-03-01T09:30:00"; either way
  // the given text is kept.
  if (QDate::fromString(text, Qt::ISODate).isValid()) return text;
  if (QDateTime::fromString(text, Qt::ISODateWithMs).isValid()) return text;
  return std::nullopt;
}

std::optional<QString> Boolean(const QString& text) {
  // Case is ignored: "YES" and "1" give "true", "No" and "0" give "false".
  const QString lower = text.toLower();
  if (lower == QLatin1String("true") || lower == QLatin1String("yes") ||
      lower == QLatin1String("1"))
    return QStringLiteral("true");
  if (lower == QLatin1String("false") || lower == QLatin1String("no") ||
      lower == QLatin1String("0"))
    return QStringLiteral("false");
  return std::nullopt;
}

// ISO 8601 durations as documents store them: "PT1H30M", "P2D", "-PT0.5S".
std::optional<QString> Duration(const QString& text) {
  // The lookaheads demand a digit after P or after T, so "P" and "P1DT" fail. Only seconds take a
  // fraction: "-PT0.5S" matches, "P1.5D" does not.
  static const QRegularExpression duration(QStringLiteral(
      R"(^-?P(?=\d|T\d)(\d+Y)?(\d+M)?(\d+W)?(\d+D)?(T(?=\d)(\d+H)?(\d+M)?(\d+(\.\d+)?S)?)?$)"));
  return duration.match(text).hasMatch() ? std::optional(text) : std::nullopt;
}

}  // namespace

QString CustomTypeName(CustomType type) {
  for (const auto& [each, name] : kNames)
    if (each == type) return QLatin1String(name);
  return QStringLiteral("text");
}

std::optional<CustomType> CustomTypeNamed(const QString& name) {
  for (const auto& [type, each] : kNames)
    if (name == QLatin1String(each)) return type;
  return std::nullopt;
}

QStringList CustomTypeNames() {
  QStringList names;
  for (const auto& [type, name] : kNames) names << QLatin1String(name);
  return names;
}

std::optional<QString> NormalizedCustomValue(CustomType type, const QString& given) {
  // Only text keeps its blanks; other types are trimmed first, so " 42 " as a number becomes "42".
  const QString text = type == CustomType::Text ? given : given.trimmed();
  switch (type) {
    case CustomType::Text:
      return text;
    case CustomType::Number:
      return Number(text);
    case CustomType::Date:
      return Date(text);
    case CustomType::Boolean:
      return Boolean(text);
    case CustomType::Duration:
      return Duration(text);
  }
  return std::nullopt;
}

std::optional<CustomValue> ParseTypedText(const QString& given) {
  QString text = given;
  CustomType type = CustomType::Text;
  // Only the last colon counts, and only with a known name after it. "10:30" stays a whole text,
  // "3:number" gives Number "3", and "a:b:date" tests "a:b" as a date and fails.
  if (const qsizetype colon = text.lastIndexOf(u':'); colon >= 0)
    if (const auto named = CustomTypeNamed(text.mid(colon + 1))) {
      type = *named;
      text.truncate(colon);
    }
  const std::optional<QString> normal = NormalizedCustomValue(type, text);
  if (!normal) return std::nullopt;
  return CustomValue{type, *normal};
}

QString TypedText(const CustomValue& value) {
  // A text is written bare only if reading it back gives the same value. "10:30" stays bare,
  // "x:number" would fail as a number and so becomes "x:number:text", and an empty text becomes
  // ":text".
  const bool plain = value.type == CustomType::Text && !value.text.isEmpty() &&
                     ParseTypedText(value.text) == value;
  return plain ? value.text : value.text + u':' + CustomTypeName(value.type);
}

std::optional<CustomValue> FindCustom(const CustomProperties& properties, const QString& name) {
  // The first property of that name in document order wins; later duplicates are not looked at.
  for (const auto& [each, value] : properties)
    if (each == name) return value;
  return std::nullopt;
}

}  // namespace vm::engine
