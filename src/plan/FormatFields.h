#pragma once
// Values built from the file: a format text such as "{folder}: {stem}" with
// the fields below, "{{" and "}}" standing for a literal brace.
#include <QString>
#include <stdexcept>

namespace vm::plan {

struct FieldValues {
  QString stem;                      // the file name without its extension
  QString name;                      // the file name
  QString folder;                    // the name of the folder that holds the file
  QString title, subject, comments;  // the current values
};

// The values for one file; the current properties are filled in by the caller.
FieldValues FileFields(const QString& path);

class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws FormatError naming the first unknown field or lone brace.
void CheckFormat(const QString& format);
QString ExpandFormat(const QString& format, const FieldValues& values);

}  // namespace vm::plan
