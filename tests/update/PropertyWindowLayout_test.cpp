// The property window as built from its table of controls, before anything is
// restored: where each control sits, in which frame, with which caption.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <limits>

#include "app/FileList.h"
#include "update/PropertyWindow.h"

namespace vm {
namespace {

struct Placed {
  const char* name;
  const char* container;  // objectName of the parent
  const char* caption;    // a frame's title or a button's text; empty for the others
  QRect geometry;         // pixels at 96 dpi, inside the container
};

TEST(PropertyWindowLayout, EveryControlSitsInItsFrameAsDesigned) {
  FileList files;
  QWidget mainWindow;
  PropertyWindow window(files, &mainWindow);
  const Placed controls[] = {
      {"Frame1", "Form2", "Title", QRect(8, 8, 296, 73)},
      {"Option3", "Frame1", "Change to:", QRect(16, 16, 105, 17)},
      {"Text1", "Frame1", "", QRect(128, 16, 153, 23)},
      {"Option2", "Frame1", "Do not change", QRect(16, 32, 105, 17)},
      {"Option1", "Frame1", "Use filename as title", QRect(16, 48, 161, 17)},
      {"Frame2", "Form2", "Subject", QRect(8, 84, 296, 57)},
      {"Option4", "Frame2", "Change to:", QRect(16, 16, 105, 17)},
      {"Text2", "Frame2", "", QRect(128, 16, 153, 23)},
      {"Option5", "Frame2", "Do not change", QRect(16, 32, 105, 17)},
      {"Frame7", "Form2", "Keywords", QRect(8, 144, 296, 57)},
      {"Option15", "Frame7", "Change to:", QRect(16, 16, 105, 17)},
      {"Text7", "Frame7", "", QRect(128, 16, 153, 23)},
      {"Option14", "Frame7", "Do not change", QRect(16, 32, 105, 17)},
      {"Frame8", "Form2", "Comments", QRect(312, 8, 296, 193)},
      {"Option17", "Frame8", "Change to:", QRect(16, 20, 105, 17)},
      {"Text8", "Frame8", "", QRect(128, 20, 153, 143)},
      {"Option16", "Frame8", "Do not change", QRect(16, 168, 105, 17)},
      {"Frame9", "Form2", "Save Results To This Folder", QRect(8, 204, 600, 54)},
      {"Text13", "Frame9", "", QRect(16, 20, 520, 23)},
      {"PushButton4", "Frame9", "...", QRect(544, 20, 40, 23)},
      {"ProgressBar1", "Form2", "", QRect(8, 267, 600, 27)},
      {"PushButton2", "Form2", "< Back", QRect(8, 302, 296, 27)},
      {"PushButton1", "Form2", "Start Changing Properties", QRect(312, 302, 296, 27)},
  };
  for (const Placed& c : controls) {
    auto* control = window.findChild<QWidget*>(QLatin1String(c.name));
    ASSERT_NE(control, nullptr) << c.name;
    EXPECT_EQ(control->parentWidget()->objectName(), QLatin1String(c.container)) << c.name;
    EXPECT_EQ(control->geometry(), c.geometry) << c.name;
    QString caption;
    if (auto* frame = qobject_cast<QGroupBox*>(control)) caption = frame->title();
    if (auto* button = qobject_cast<QAbstractButton*>(control)) caption = button->text();
    EXPECT_EQ(caption, QLatin1String(c.caption)) << c.name;
  }
}

TEST(PropertyWindowLayout, TheDesignSelectsDoNotChangeAndShowsTheBoxesNames) {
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
