#pragma once
// Everything that waits for a person or leaves the program goes through Ui, so
// the windows can be driven by tests without a real modal box or browser.
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>

class QWidget;

namespace vm {

// A question's box opens with the focus on Yes, so Enter answers Yes; one
// whose safe answer is No opens with the focus on No.
enum class Buttons { Ok, YesNo, YesNoDefaultNo };
inline bool IsQuestion(Buttons buttons) { return buttons != Buttons::Ok; }
enum class Icon { None, Warning };
enum class Answer { Ok, Yes, No };

struct OpenFilesRequest {
  QString title;
  QString filterDescription;  // e.g. "OpenOffice Calc Files (*.ods;*.ots)"
  QStringList patterns;       // e.g. {"*.ods", "*.ots"}
};

class Ui {
 public:
  virtual ~Ui() = default;
  virtual Answer ShowMessage(QWidget* owner, const QString& text, const QString& caption,
                             Buttons buttons, Icon icon) = 0;
  // Full paths of the chosen files in the dialog's order; empty on cancel.
  virtual QStringList OpenFiles(QWidget* owner, const OpenFilesRequest& request) = 0;
  // The chosen folder, empty on cancel.
  virtual QString PickFolder(QWidget* owner, const QString& title,
                             const QString& initialFolder) = 0;
  // The full path to save a new file to; empty on cancel. Without a dialog
  // to show, it is cancelled.
  virtual QString SaveFile(QWidget* /*owner*/, const OpenFilesRequest& /*request*/) { return {}; }
  // Opens a web page or a local folder with the desktop's default handler.
  virtual bool OpenWithDesktop(const QUrl& url) = 0;
};

// The Ui in use. Until the program installs the desktop one (gui/QtUi.h), no
// one is there to answer: messages go to the standard error, questions are
// answered No and dialogs are cancelled.
Ui& ui();
// Replaces the Ui for the rest of the program (tests install a scripted one);
// returns the previous one.
std::unique_ptr<Ui> SetUi(std::unique_ptr<Ui> replacement);

}  // namespace vm
