#pragma once
// A failed step: the description is what the error box shows first.
#include <QString>
#include <stdexcept>

namespace vm {

class Failure : public std::runtime_error {
 public:
  explicit Failure(const QString& description)
      : std::runtime_error(description.toStdString()), description_(description) {}
  const QString& description() const { return description_; }

 private:
  QString description_;
};

// The description of any exception a step may throw.
QString DescriptionOf(const std::exception& e);

}  // namespace vm
