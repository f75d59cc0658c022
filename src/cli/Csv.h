#pragma once
// Comma-separated values as RFC 4180 has them: fields in double quotes may
// hold commas, quotes (doubled) and line breaks; records end in CR LF. Reading
// also takes bare LF line ends and a UTF-8 byte order mark, as spreadsheet
// programs write them. Text is UTF-8.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <stdexcept>
#include <vector>

namespace vm::cli {

using CsvRow = QStringList;

class CsvError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Every record of the text. Throws CsvError naming the line of the first fault
// (a stray quote, text after a closing quote, an open quote at the end, bytes
// that are not UTF-8).
std::vector<CsvRow> ParseCsv(const QByteArray& bytes);

// One record with its CR LF; a field is quoted only when it must be.
QByteArray CsvRecord(const CsvRow& fields);

}  // namespace vm::cli
