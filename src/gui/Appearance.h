#pragma once
// The look both windows share: the skin of the main window, the face colour
// behind the windows and their option buttons, check boxes, frames and labels,
// and the hand pointer over the push buttons.
#include <QColor>
#include <QString>

#include "gui/Pointer.h"

class QWidget;

namespace vm {

// The face colour of buttons and 3-D elements in the user's colour scheme.
QColor FaceColour();
// The skin beside the program: a Qt style sheet for the main window.
QString SkinFile();

// The skin's style sheet; empty when there is no skin or it cannot be read.
QString SkinStyleSheet();

// With the skin file present: the face colours, then the skin. Without it the
// main window keeps its own colours. Fails when the skin cannot be read.
void ApplyMainWindowLook(QWidget* mainWindow);
// The face colour behind the window and behind each of its option buttons,
// check boxes, frames and labels; other controls keep their own colours.
void ApplyFaceColours(QWidget* window);

// One hover handler: a movement over a watched control sets the window's
// pointer, unless the hourglass of a long operation shows.
void HoverPointer(WindowPointer& pointer, PointerState state);

// What each window gets when it is built: the push buttons' design colours
// (white, the scheme's button text) and the hover handlers: the hand over
// each push button, the arrow over the window and each frame.
void InstallWindowLook(QWidget* window, WindowPointer& pointer);

}  // namespace vm
