/*
 * Expands format texts with fields taken from one file. FileFields fills the fields derived from
 * the path, and the caller adds the current texts. ExpandFormat walks the format once, character
 * by character: it copies literals, collapses doubled braces, replaces each {field} and throws
 * FormatError at the first fault. CheckFormat runs that same walk on empty values only to
 * validate.
 */
#include "plan/FormatFields.h"

#include <QDir>
#include <QFileInfo>
#include <optional>

namespace vm::plan {
namespace {

std::optional<QString> Field(QStringView name, const FieldValues& values) {
  if (name == u"stem") return values.stem;
  if (name == u"name") return values.name;
  if (name == u"folder") return values.folder;
  if (name == u"title") return values.title;
  if (name == u"subject") return values.subject;
  if (name == u"comments") return values.comments;
  return std::nullopt;
}

[[noreturn]] void Fail(const QString& what) { throw FormatError(what.toStdString()); }

}  // namespace

FieldValues FileFields(const QString& path) {
  const QFileInfo info(path);
  FieldValues values;
  values.name = info.fileName();
  // "Q1.2021.ods" has the stem "Q1.2021": only the last extension goes.
  values.stem = info.completeBaseName();
  // The absolute path is used so that a relative "a.odt" still gets the name of its folder.
  values.folder = QFileInfo(info.absolutePath()).fileName();
  return values;
}

QString ExpandFormat(const QString& format, const FieldValues& values) {
  QString out;
  for (qsizetype i = 0; i < format.size(); ++i) {
    const QChar c = format.at(i);
    // "{{" gives "{" and "}}" gives "}", so "{{x}}" expands to "{x}" with no field lookup.
    const bool doubled = i + 1 < format.size() && format.at(i + 1) == c;
    if ((c == u'{' || c == u'}') && doubled) {
      out += c;
      ++i;
    } else if (c == u'{') {
      // The field name runs to the first '}' after the brace, so "{a{b}" asks for the field "a{b",
      // which is unknown.
      const qsizetype close = format.indexOf(u'}', i + 1);
      if (close < 0) Fail(QStringLiteral("unclosed '{' in \"%1\"").arg(format));
      const QStringView name = QStringView(format).mid(i + 1, close - i - 1);
      const std::optional<QString> value = Field(name, values);
      if (!value) Fail(QStringLiteral("unknown field {%1} in \"%2\"").arg(name.toString(), format));
      out += *value;
      // Moving to the closing brace lets the loop's ++i continue just past it.
      i = close;
    } else if (c == u'}') {
      Fail(QStringLiteral("lone '}' in \"%1\" (write \"}}\" for a brace)").arg(format));
    } else {
      out += c;
    }
  }
  return out;
}

// Empty values suffice because only field names and braces can fail, never the values.
void CheckFormat(const QString& format) { ExpandFormat(format, FieldValues{}); }

}  // namespace vm::plan
