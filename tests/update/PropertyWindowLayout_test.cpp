// The property window as built from its table of controls, before anything is
// restored: where each control sits, in which frame, with which caption.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <limits>
#include <vector>

#include "app/FileList.h"
#include "update/PropertyWindow.h"

namespace vm {
namespace {

struct Placed {
  const char* name;
  const char* container;  // objectName of the parent
  const char* caption;    // a frame's title or a button's text; empty for the others
};

const Placed kControls[] = {
    {"Frame1", "Form2", "Title"},
    {"Option3", "Frame1", "Change to:"},
    {"Text1", "Frame1", ""},
    {"Option2", "Frame1", "Do not change"},
    {"Option1", "Frame1", "Use filename as title"},
    {"Frame2", "Form2", "Subject"},
    {"Option4", "Frame2", "Change to:"},
    {"Text2", "Frame2", ""},
    {"Option5", "Frame2", "Do not change"},
    {"Frame7", "Form2", "Keywords"},
    {"Option15", "Frame7", "Change to:"},
    {"Text7", "Frame7", ""},
    {"Option14", "Frame7", "Do not change"},
    {"Frame8", "Form2", "Comments"},
    {"Option17", "Frame8", "Change to:"},
    {"Text8", "Frame8", ""},
    {"Option16", "Frame8", "Do not change"},
    {"Frame9", "Form2", "Save Results To This Folder"},
    {"Text13", "Frame9", ""},
    {"PushButton4", "Frame9", "..."},
    {"ProgressBar1", "Form2", ""},
    {"PushButton2", "Form2", "< Back"},
    {"PushButton1", "Form2", "Start Changing Properties"},
    {"PushButton5", "Form2", "Preview…"},
    {"PushButton6", "Form2", "Undo Last Run"},
};

// Each control is in its frame with its caption, whole inside it, clear of
// every other control there, and wide enough for its caption.
TEST(PropertyWindowLayout, EveryControlSitsWholeAndApartInItsFrame) {
  FileList files;
  QWidget mainWindow;
  PropertyWindow window(files, &mainWindow);
  std::vector<QWidget*> placed;
  for (const Placed& c : kControls) {
    auto* control = window.findChild<QWidget*>(QLatin1String(c.name));
    ASSERT_NE(control, nullptr) << c.name;
    QWidget* container = control->parentWidget();
    EXPECT_EQ(container->objectName(), QLatin1String(c.container)) << c.name;
    EXPECT_TRUE(container->rect().contains(control->geometry())) << c.name;
    QString caption;
    if (auto* frame = qobject_cast<QGroupBox*>(control)) caption = frame->title();
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
      caption = button->text();
      EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(caption)) << c.name;
    }
    EXPECT_EQ(caption, QString::fromUtf8(c.caption)) << c.name;
    for (QWidget* other : placed) {
      if (other->parentWidget() != container) continue;
      // Twips round to pixels: neighbours may share an edge line.
      const QRect shared = other->geometry() & control->geometry();
      EXPECT_TRUE(shared.isEmpty() || shared.width() <= 1 || shared.height() <= 1)
          << c.name << " overlaps " << other->objectName().toStdString();
    }
    placed.push_back(control);
  }
}

TEST(PropertyWindowLayout, AtFirstEveryGroupSaysDoNotChangeAndTheBoxesShowTheirNames) {
  FileList files;
  QWidget mainWindow;
  PropertyWindow window(files, &mainWindow);
  for (const char* option : {"Option2", "Option5", "Option14", "Option16"})
    EXPECT_TRUE(window.findChild<QRadioButton*>(QLatin1String(option))->isChecked()) << option;
  for (const char* option : {"Option1", "Option3", "Option4", "Option15", "Option17"})
    EXPECT_FALSE(window.findChild<QRadioButton*>(QLatin1String(option))->isChecked()) << option;
  for (const char* box : {"Text1", "Text2", "Text7", "Text8"})
    EXPECT_EQ(window.findChild<QLineEdit*>(QLatin1String(box))->text(), QLatin1String(box));
  EXPECT_EQ(window.findChild<QLineEdit*>(QStringLiteral("Text13"))->text(), QString());
  // The boxes hold a document property whole, however long.
  EXPECT_EQ(window.findChild<QLineEdit*>(QStringLiteral("Text8"))->maxLength(),
            std::numeric_limits<int>::max());
}

}  // namespace
}  // namespace vm
