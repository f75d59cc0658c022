#pragma once
// Custom (user-defined) properties: a name, a type and a value, as every
// engine and front end sees them. Values are kept as text in the documents'
// own notation: numbers "3.5", dates "2024-03-01" or "2024-03-01T09:30:00",
// booleans "true"/"false", durations "PT1H30M".
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace vm::engine {

enum class CustomType { Text, Number, Date, Boolean, Duration };

struct CustomValue {
  CustomType type = CustomType::Text;
  QString text;
  bool operator==(const CustomValue&) const = default;
};

// In the order the document holds them.
using CustomProperties = std::vector<std::pair<QString, CustomValue>>;
// By name: a value sets the property (adding it where it is missing), none
// removes it.
using CustomChanges = std::map<QString, std::optional<CustomValue>>;

// "text", "number", "date", "boolean", "duration".
QString CustomTypeName(CustomType type);
std::optional<CustomType> CustomTypeNamed(const QString& name);
QStringList CustomTypeNames();

// The value in the documents' notation ("yes" becomes "true", a number loses
// its blanks), or none when text is no value of that type.
std::optional<QString> NormalizedCustomValue(CustomType type, const QString& text);

// "VALUE" or "VALUE:TYPE", as --set and the table's custom columns give a
// value: only a known TYPE after the last ':' counts, so "10:30" is a text.
// None when the value is no value of its type.
std::optional<CustomValue> ParseTypedText(const QString& text);
// What ParseTypedText reads back as value ("3:number", "x", ":text" for an
// empty text).
QString TypedText(const CustomValue& value);

// The value of name, none when the document has no such property.
std::optional<CustomValue> FindCustom(const CustomProperties& properties, const QString& name);

}  // namespace vm::engine
