#pragma once
// A Ui that records what the program showed and answers from queues, so no test
// ever shows a real modal box, dialog or browser.
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "shell/Ui.h"
#include "support/QtPrinters.h"

namespace vm::test {

struct ShownMessage {
  QString text;
  QString caption;
  Buttons buttons;
  Icon icon;
};

struct FolderRequest {
  QString title;
  QString initialFolder;
};

class ScriptedUi final : public Ui {
 public:
  Answer ShowMessage(QWidget* owner, const QString& text, const QString& caption, Buttons buttons,
                     Icon icon) override;
  QStringList OpenFiles(QWidget* owner, const OpenFilesRequest& request) override;
  QString PickFolder(QWidget* owner, const QString& title, const QString& initialFolder) override;
  QString SaveFile(QWidget* owner, const OpenFilesRequest& request) override;
  bool OpenWithDesktop(const QUrl& url) override;

  // What was shown, in order.
  std::vector<ShownMessage> messages;
  std::vector<OpenFilesRequest> fileRequests;
  std::vector<FolderRequest> folderRequests;
  std::vector<QUrl> opened;

  // Answers, taken from the front; when a queue is empty a question is answered
  // No and a dialog is cancelled.
  std::deque<Answer> answers;
  std::deque<QStringList> fileSelections;
  std::deque<QString> folderChoices;
  std::deque<QString> savePaths;
  // Runs when a message is shown, before it is answered (a test can act while
  // the box is "open").
  std::function<void(const ShownMessage&)> onMessage;
};

// Installs a ScriptedUi for the lifetime of the scope and puts the previous Ui
// back afterwards.
class ScriptedUiScope {
 public:
  ScriptedUiScope();
  ~ScriptedUiScope();
  ScriptedUiScope(const ScriptedUiScope&) = delete;
  ScriptedUiScope& operator=(const ScriptedUiScope&) = delete;
  ScriptedUi& operator*() { return *ui_; }
  ScriptedUi* operator->() { return ui_; }

 private:
  ScriptedUi* ui_;
  std::unique_ptr<Ui> previous_;
};

}  // namespace vm::test
