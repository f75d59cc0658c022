#pragma once
// The application title: the caption of every message box that names none of
// its own.
#include <QString>

#include "shell/Ui.h"

class QWidget;

namespace vm {

// Cuts the name at its last blank, and again while it is longer than 40
// characters. A name without any blank is kept whole.
QString ShortenedTitle(const QString& productName);
void SetAppTitle();
QString AppTitle();

// An OK box with no icon and the application title as caption.
void ShowMessageBox(QWidget* owner, const QString& text);
// A Yes/No question with no icon and the application title as caption; the
// focus starts on the button of byDefault (Yes or No).
Answer AskYesNo(QWidget* owner, const QString& text, Answer byDefault = Answer::Yes);

}  // namespace vm
