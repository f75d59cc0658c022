#include "cli/ConsoleUi.h"

#include <cstdio>

namespace vm::cli {
namespace {

class ConsoleUi final : public Ui {
 public:
  Answer ShowMessage(QWidget*, const QString& text, const QString&, Buttons buttons,
                     Icon) override {
    QString line = text.trimmed();
    // The box's lines are joined by bare carriage returns.
    line.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    line.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    std::fprintf(stderr, "vellumark-cli: %s\n", line.toUtf8().constData());
    // A question nobody can answer is answered No, the choice that does less.
    const bool question = buttons == Buttons::YesNo || buttons == Buttons::YesNoDefaultNo;
    return question ? Answer::No : Answer::Ok;
  }
  QStringList OpenFiles(QWidget*, const OpenFilesRequest&) override { return {}; }
  QString PickFolder(QWidget*, const QString&, const QString&) override { return {}; }
  bool OpenWithDesktop(const QUrl&) override { return false; }
};

}  // namespace

std::unique_ptr<Ui> MakeConsoleUi() { return std::make_unique<ConsoleUi>(); }

}  // namespace vm::cli
