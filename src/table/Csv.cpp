#include "table/Csv.h"

#include <QStringDecoder>

#include "table/InputLimits.h"

namespace vm::table {
namespace {

constexpr QChar kTextMark = u'\'';

// What a spreadsheet program takes for a formula: =, +, - or @ first, blanks
// and line breaks before it not counted.
bool RunsAsFormula(const QString& field) {
  for (const QChar c : field) {
    if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') continue;
    return c == u'=' || c == u'+' || c == u'-' || c == u'@';
  }
  return false;
}

// A field written with the text mark in front, and one that begins with the
// mark itself, lose one mark; nothing else begins with it.
QString FromInert(QString field) {
  if (field.startsWith(kTextMark)) field.remove(0, 1);
  return field;
}

QString DecodeUtf8(const QByteArray& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) throw CsvError("the file is not UTF-8 text");
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  return text;
}

// Reads the text one field at a time; `line` counts line breaks seen, for the
// error message.
class Reader {
 public:
  explicit Reader(const QString& text) : text_(text) {}

  std::vector<CsvRow> Rows() {
    std::vector<CsvRow> rows;
    while (at_ < text_.size()) {
      if (qint64(rows.size()) == limits::kTableRows)
        Fail(QStringLiteral("the table has more than %1 rows").arg(limits::kTableRows));
      rows.push_back(Row());
    }
    return rows;
  }

 private:
  [[noreturn]] void Fail(const QString& what) const {
    throw CsvError(QStringLiteral("line %1: %2").arg(line_).arg(what).toStdString());
  }
  [[noreturn]] void Fail(const char* what) const { Fail(QString::fromLatin1(what)); }
  bool AtEnd() const { return at_ >= text_.size(); }
  QChar Peek() const { return text_.at(at_); }

  // Consumes a record end (CR LF, LF or a lone CR) if one is here.
  bool TakeLineEnd() {
    if (AtEnd()) return true;
    if (Peek() == u'\n') {
      ++at_;
    } else if (Peek() == u'\r') {
      ++at_;
      if (!AtEnd() && Peek() == u'\n') ++at_;
    } else {
      return false;
    }
    ++line_;
    return true;
  }

  CsvRow Row() {
    CsvRow row;
    for (;;) {
      if (row.size() == limits::kTableColumns)
        Fail(QStringLiteral("a row has more than %1 fields").arg(limits::kTableColumns));
      if (++cells_ > limits::kTableCells)
        Fail(QStringLiteral("the table has more than %1 cells").arg(limits::kTableCells));
      row << FromInert(Field());
      if (TakeLineEnd()) return row;
      ++at_;  // the comma that Field stopped at
    }
  }

  QString Field() { return !AtEnd() && Peek() == u'"' ? Quoted() : Plain(); }

  QString Plain() {
    const qsizetype start = at_;
    while (!AtEnd() && Peek() != u',' && Peek() != u'\n' && Peek() != u'\r') {
      if (Peek() == u'"') Fail("a quote inside a field that does not begin with one");
      ++at_;
    }
    return text_.mid(start, at_ - start);
  }

  QString Quoted() {
    const int opened = line_;
    ++at_;
    QString field;
    for (;;) {
      if (AtEnd()) {
        line_ = opened;
        Fail("a quoted field is never closed");
      }
      const QChar c = text_.at(at_++);
      if (c == u'"') {
        if (!AtEnd() && Peek() == u'"') {
          field += c;
          ++at_;
          continue;
        }
        if (!AtEnd() && Peek() != u',' && Peek() != u'\n' && Peek() != u'\r')
          Fail("text after the closing quote of a field");
        return field;
      }
      if (c == u'\n') ++line_;
      field += c;
    }
  }

  const QString& text_;
  qsizetype at_ = 0;
  int line_ = 1;
  qint64 cells_ = 0;
};

bool NeedsQuotes(const QString& field) {
  for (const QChar c : field)
    if (c == u',' || c == u'"' || c == u'\n' || c == u'\r') return true;
  // Blanks at either end survive a spreadsheet program only inside quotes.
  return !field.isEmpty() && (field.front().isSpace() || field.back().isSpace());
}

}  // namespace

std::vector<CsvRow> ParseCsv(const QByteArray& bytes) {
  const QString text = DecodeUtf8(bytes);
  return Reader(text).Rows();
}

QString InertField(const QString& value) {
  return value.startsWith(kTextMark) || RunsAsFormula(value) ? kTextMark + value : value;
}

QByteArray CsvRecord(const CsvRow& fields) {
  QString line;
  for (qsizetype i = 0; i < fields.size(); ++i) {
    if (i > 0) line += u',';
    QString field = InertField(fields.at(i));
    if (NeedsQuotes(field)) {
      field.replace(QStringLiteral("\""), QStringLiteral("\"\""));
      field = u'"' + field + u'"';
    }
    line += field;
  }
  line += QStringLiteral("\r\n");
  return line.toUtf8();
}

}  // namespace vm::table
