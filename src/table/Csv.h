#pragma once
// Comma-separated values as RFC 4180 has them: fields in double quotes may
// hold commas, quotes (doubled) and line breaks; records end in CR LF. Reading
// also takes bare LF line ends and a UTF-8 byte order mark, as spreadsheet
// programs write them. Text is UTF-8.
//
// A value that a spreadsheet program would run as a formula (=, +, - or @
// first, after any blanks and line breaks) is written with an apostrophe in
// front, as spreadsheet programs themselves mark a text: it opens as text.
// A value that begins with an apostrophe gets one more, so that reading takes
// exactly one apostrophe off every field that begins with one and gives back
// the value as it was.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <stdexcept>
#include <vector>

namespace vm::table {

using CsvRow = QStringList;

class CsvError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Every record of the text, each field's leading apostrophe taken off. Throws
// CsvError naming the line of the first fault (a stray quote, text after a
// closing quote, an open quote at the end, bytes that are not UTF-8, a table
// beyond the rows, fields or cells of limits::).
std::vector<CsvRow> ParseCsv(const QByteArray& bytes);

// The value as a field, with the apostrophe in front where it needs one.
QString InertField(const QString& value);

// One record with its CR LF; each field inert, and quoted only when it must
// be.
QByteArray CsvRecord(const CsvRow& fields);

}  // namespace vm::table
