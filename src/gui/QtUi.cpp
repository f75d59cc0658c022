#include "gui/QtUi.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

namespace vm {
namespace {

class QtUi final : public Ui {
 public:
  Answer ShowMessage(QWidget* owner, const QString& text, const QString& caption, Buttons buttons,
                     Icon icon) override {
    QMessageBox box(
        icon == Icon::Warning ? QMessageBox::Warning : QMessageBox::NoIcon, caption, text,
        buttons == Buttons::YesNo ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok, owner);
    const int answer = box.exec();
    if (buttons == Buttons::Ok) return Answer::Ok;
    return answer == QMessageBox::Yes ? Answer::Yes : Answer::No;
  }

  QStringList OpenFiles(QWidget* owner, const OpenFilesRequest& request) override {
    // The description is shown as it stands; the pattern list after it is what
    // Qt filters by and is hidden.
    const QString filter = request.filterDescription + QStringLiteral(" (") +
                           request.patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    QStringList chosen = QFileDialog::getOpenFileNames(owner, request.title, QString(), filter,
                                                       nullptr, QFileDialog::HideNameFilterDetails);
    // Typed names can carry doubled or dotted separators; give the clean full
    // paths the dialog stands for.
    for (QString& path : chosen) path = QDir::toNativeSeparators(QDir::cleanPath(path));
    return chosen;
  }

  QString PickFolder(QWidget* owner, const QString& title, const QString& initialFolder) override {
    return QFileDialog::getExistingDirectory(owner, title, initialFolder,
                                             QFileDialog::ShowDirsOnly);
  }

  bool OpenWithDesktop(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

}  // namespace

std::unique_ptr<Ui> MakeQtUi() { return std::make_unique<QtUi>(); }

}  // namespace vm
