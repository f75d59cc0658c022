/*
 * Records each dialog request and answers it from the front of its queue, or returns No or an
 * empty result when that queue is empty; the scope installs it through SetUi and keeps a raw
 * pointer for the test.
 */
#include "support/ScriptedUi.h"

namespace vm::test {

Answer ScriptedUi::ShowMessage(QWidget*, const QString& text, const QString& caption,
                               Buttons buttons, Icon icon) {
  messages.push_back({text, caption, buttons, icon});
  if (onMessage) onMessage(messages.back());
  // An Ok-only box asks nothing, so it takes no answer from the queue: answers {Yes} survives any
  // number of Ok messages.
  if (buttons == Buttons::Ok) return Answer::Ok;
  if (answers.empty()) return Answer::No;
  const Answer answer = answers.front();
  answers.pop_front();
  return answer;
}

QStringList ScriptedUi::OpenFiles(QWidget*, const OpenFilesRequest& request) {
  fileRequests.push_back(request);
  if (fileSelections.empty()) return {};
  QStringList selection = fileSelections.front();
  fileSelections.pop_front();
  return selection;
}

QString ScriptedUi::PickFolder(QWidget*, const QString& title, const QString& initialFolder) {
  folderRequests.push_back({title, initialFolder});
  if (folderChoices.empty()) return {};
  QString choice = folderChoices.front();
  folderChoices.pop_front();
  return choice;
}

QString ScriptedUi::SaveFile(QWidget*, const OpenFilesRequest& request) {
  // Saves are logged in fileRequests alongside opens.
  fileRequests.push_back(request);
  if (savePaths.empty()) return {};
  QString path = savePaths.front();
  savePaths.pop_front();
  return path;
}

bool ScriptedUi::OpenWithDesktop(const QUrl& url) {
  opened.push_back(url);
  return true;
}

ScriptedUiScope::ScriptedUiScope() {
  auto ui = std::make_unique<ScriptedUi>();
  // The raw pointer is taken before the move, because ui owns nothing afterwards.
  ui_ = ui.get();
  previous_ = SetUi(std::move(ui));
}

ScriptedUiScope::~ScriptedUiScope() { SetUi(std::move(previous_)); }

}  // namespace vm::test
