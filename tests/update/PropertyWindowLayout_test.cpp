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

// Each control is in its frame with its caption, whole inside it, clear of
// every other control there, and wide enough for its caption.
TEST(PropertyWindowLayout, EveryControlSitsWholeAndApartInItsFrame) {
  FileList files;
  QWidget mainWindow;
  PropertyWindow window(files, &mainWindow);
  std::vector<QWidget*> placed;
  const QList<PropertyWindow::PlacedControl> controls = PropertyWindow::PlacedControls();
  // The tables place every frame, button and box the window has, each once.
  QStringList names;
  for (const PropertyWindow::PlacedControl& c : controls) names << c.name;
  EXPECT_EQ(names.removeDuplicates(), 0);
  for (const QWidget* built : window.findChildren<QWidget*>()) {
    if (!qobject_cast<const QGroupBox*>(built) && !qobject_cast<const QAbstractButton*>(built) &&
        !qobject_cast<const QLineEdit*>(built))
      continue;
    EXPECT_TRUE(names.contains(built->objectName())) << built->objectName().toStdString();
  }
  for (const PropertyWindow::PlacedControl& c : controls) {
    const std::string name = c.name.toStdString();
    auto* control = window.findChild<QWidget*>(c.name);
    ASSERT_NE(control, nullptr) << name;
    QWidget* container = control->parentWidget();
    EXPECT_EQ(container->objectName(), c.container) << name;
    EXPECT_TRUE(container->rect().contains(control->geometry())) << name;
    QString caption;
    if (auto* frame = qobject_cast<QGroupBox*>(control)) caption = frame->title();
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
      caption = button->text();
      EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(caption)) << name;
    }
    EXPECT_EQ(caption, c.caption) << name;
    for (QWidget* other : placed) {
      if (other->parentWidget() != container) continue;
      // Twips round to pixels: neighbours may share an edge line.
      const QRect shared = other->geometry() & control->geometry();
      EXPECT_TRUE(shared.isEmpty() || shared.width() <= 1 || shared.height() <= 1)
          << name << " overlaps " << other->objectName().toStdString();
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
