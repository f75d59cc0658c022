#pragma once
// The one error box, and the labelled steps that every command runs in: a
// failing step is reported with the command's tag and the step's label, and the
// command goes on with its next step.
#include <QString>
#include <functional>
#include <optional>

namespace vm {

// The box's text: description, CR LF, tag (ending in a blank), "at line ",
// label, CR CR, the support request.
QString ErrorBoxText(const QString& tag, const QString& description, int label);
void ShowErrorBox(const QString& tag, const QString& description, int label);

class Steps {
 public:
  explicit Steps(QString tag) : tag_(std::move(tag)) {}

  // Runs one step; on failure shows the error box and returns false.
  bool Run(int label, const std::function<void()>& step);
  // Tests a condition; a failure while testing counts as true, so the command
  // goes on inside the branch the condition guards.
  bool Test(int label, const std::function<bool()>& condition);
  // Marks a label as passed without running anything (a failure outside any
  // step, reported through Fail, then names it).
  void Pass(int label) { label_ = label; }
  // Reports a failure under the label in force (0 before the first label).
  void Fail(const QString& description) const;

  int label() const { return label_; }
  const QString& tag() const { return tag_; }

 private:
  QString tag_;
  int label_ = 0;
};

// Runs a callable and turns any exception into its description; empty when it
// succeeded.
std::optional<QString> Attempt(const std::function<void()>& action);

}  // namespace vm
