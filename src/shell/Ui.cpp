/*
 * Holds the program's one Ui in a function-local static that starts as an unattended
 * implementation, created on the first call. ui() hands out a reference to whatever is installed,
 * and SetUi moves in a replacement and returns the old one. A reference taken from ui() stays
 * valid only while the pointer SetUi returns is kept.
 */
#include "shell/Ui.h"

#include <cstdio>

namespace vm {
namespace {

// Nobody to ask: what a dismissed box and a cancelled dialog give.
class Unattended final : public Ui {
 public:
  Answer ShowMessage(QWidget*, const QString& text, const QString&, Buttons buttons,
                     Icon) override {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    // Every question, even one whose box would focus Yes, answers No; a plain box answers Ok.
    return IsQuestion(buttons) ? Answer::No : Answer::Ok;
  }
  QStringList OpenFiles(QWidget*, const OpenFilesRequest&) override { return {}; }
  QString PickFolder(QWidget*, const QString&, const QString&) override { return {}; }
  bool OpenWithDesktop(const QUrl&) override { return false; }
};

std::unique_ptr<Ui>& CurrentUi() {
  static std::unique_ptr<Ui> current = std::make_unique<Unattended>();
  return current;
}

}  // namespace

Ui& ui() { return *CurrentUi(); }

std::unique_ptr<Ui> SetUi(std::unique_ptr<Ui> replacement) {
  // The old Ui is moved out before the new one goes in, so the caller can keep it alive.
  std::unique_ptr<Ui> previous = std::move(CurrentUi());
  CurrentUi() = std::move(replacement);
  return previous;
}

}  // namespace vm
