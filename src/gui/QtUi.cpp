#include "gui/QtUi.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>

#include "gui/MessageBoxLook.h"

namespace vm {
namespace {

// Keeps the dialog's recent folders from other users for as long as it is open
// and after it saved them.
class PrivateDialogHistory {
 public:
  PrivateDialogHistory() { KeepQtSettingsPrivate(); }
  ~PrivateDialogHistory() { KeepQtSettingsPrivate(); }
  PrivateDialogHistory(const PrivateDialogHistory&) = delete;
  PrivateDialogHistory& operator=(const PrivateDialogHistory&) = delete;
};

class QtUi final : public Ui {
 public:
  Answer ShowMessage(QWidget* owner, const QString& text, const QString& caption, Buttons buttons,
                     Icon icon) override {
    const auto box = BuildMessageBox(owner, text, caption, buttons, icon);
    const int answer = box->exec();
    if (!IsQuestion(buttons)) return Answer::Ok;
    return answer == QMessageBox::Yes ? Answer::Yes : Answer::No;
  }

  QStringList OpenFiles(QWidget* owner, const OpenFilesRequest& request) override {
    // The description is shown as it stands; the pattern list after it is what
    // Qt filters by and is hidden.
    const PrivateDialogHistory history;
    const QString filter = request.filterDescription + QStringLiteral(" (") +
                           request.patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    QStringList chosen = QFileDialog::getOpenFileNames(owner, request.title, QString(), filter,
                                                       nullptr, QFileDialog::HideNameFilterDetails);
    // Typed names can carry doubled or dotted separators; give the clean full
    // paths the dialog stands for.
    for (QString& path : chosen) path = QDir::toNativeSeparators(QDir::cleanPath(path));
    return chosen;
  }

  QString SaveFile(QWidget* owner, const OpenFilesRequest& request) override {
    const PrivateDialogHistory history;
    const QString filter = request.filterDescription + QStringLiteral(" (") +
                           request.patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    const QString chosen = QFileDialog::getSaveFileName(owner, request.title, QString(), filter);
    return chosen.isEmpty() ? chosen : QDir::toNativeSeparators(QDir::cleanPath(chosen));
  }

  QString PickFolder(QWidget* owner, const QString& title, const QString& initialFolder) override {
    const PrivateDialogHistory history;
    return QFileDialog::getExistingDirectory(owner, title, initialFolder,
                                             QFileDialog::ShowDirsOnly);
  }

  bool OpenWithDesktop(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

}  // namespace

std::unique_ptr<QMessageBox> BuildMessageBox(QWidget* owner, const QString& text,
                                             const QString& caption, Buttons buttons, Icon icon) {
  auto box = std::make_unique<QMessageBox>(
      icon == Icon::Warning ? QMessageBox::Warning : QMessageBox::NoIcon, caption, text,
      IsQuestion(buttons) ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok, owner);
  if (buttons == Buttons::YesNoDefaultNo) box->setDefaultButton(QMessageBox::No);
  box->setTextFormat(Qt::PlainText);
  DressMessageBox(*box, text, caption);
  return box;
}

QString QtSettingsFilePath() {
  // The name and scope Qt's file dialog saves its state under.
  return QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName();
}

void KeepQtSettingsPrivate() {
  const QString path = QtSettingsFilePath();
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  // Created private when absent, so it is never readable by others at all.
  if (!file.exists())
    file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  file.close();
  if (file.exists()) file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

std::unique_ptr<Ui> MakeQtUi() { return std::make_unique<QtUi>(); }

}  // namespace vm
