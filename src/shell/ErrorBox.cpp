/*
 * Turns exceptions into descriptions and shows them in the error box. Steps stores a label before
 * each step and runs the step through Attempt. On failure it shows the box with its tag and that
 * label, so the box names the last label set.
 */
#include "shell/ErrorBox.h"

#include "shell/Constants.h"
#include "shell/Failure.h"
#include "shell/Texts.h"
#include "shell/Ui.h"

namespace vm {

QString DescriptionOf(const std::exception& e) {
  // A Failure gives its QString description unchanged, while any other exception's what() is read
  // as UTF-8.
  if (const auto* failure = dynamic_cast<const Failure*>(&e)) return failure->description();
  return QString::fromUtf8(e.what());
}

QString ErrorBoxText(const QString& tag, const QString& description, int label) {
  return description + QStringLiteral("\r\n") + tag + QStringLiteral("at line ") +
         QString::number(label) + QStringLiteral("\r\r") + Text::kErrorBoxEmailUs + kSupportEmail;
}

void ShowErrorBox(const QString& tag, const QString& description, int label) {
  ui().ShowMessage(nullptr, ErrorBoxText(tag, description, label), Text::kErrorBoxCaption,
                   Buttons::Ok, Icon::Warning);
}

std::optional<QString> Attempt(const std::function<void()>& action) {
  try {
    action();
    return std::nullopt;
  } catch (const std::exception& e) {
    return DescriptionOf(e);
  } catch (...) {
    return Text::kUnknownError;
  }
}

bool Steps::Run(int label, const std::function<void()>& step) {
  label_ = label;
  if (auto failure = Attempt(step)) {
    Fail(*failure);
    return false;
  }
  return true;
}

bool Steps::Test(int label, const std::function<bool()>& condition) {
  bool result = true;
  // If the condition throws, result keeps its starting value true after the box is shown, so the
  // guarded branch still runs.
  Run(label, [&] { result = condition(); });
  return result;
}

void Steps::Fail(const QString& description) const { ShowErrorBox(tag_, description, label_); }

}  // namespace vm
