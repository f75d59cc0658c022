#include "app/ListReorder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTreeView>

#include "app/MainWindow.h"
#include "shell/FileTests.h"
#include "shell/PointerPrinter.h"
#include "support/QtPrinters.h"
#include "support/Scopes.h"
#include "support/ScriptedUi.h"

namespace vm {
namespace {

class ListReorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The drag picture sits in the program folder, as it does beside the program.
    QFile::copy(QStringLiteral(VELLUMARK_SOURCE_DIR "/resources/drag.ico"),
                programFolder.filePath(QStringLiteral("drag.ico")));
    reorder = mainWindow.fileListView()->findChild<ListReorder*>();
    ASSERT_NE(reorder, nullptr);
    reorder->SetScreenPositionSource([this] { return QPoint(40, screenY); });
    mainWindow.show();
  }
  void Fill(const QString& letters) {
    for (const QChar letter : letters) mainWindow.files().AppendFile(letter);
  }
  void Fill(int count) {
    for (int i = 1; i <= count; ++i)
      mainWindow.files().AppendFile(QStringLiteral("/data/%1.ods").arg(i));
  }
  QString Texts() {
    QString texts;
    for (int i = 1; i <= mainWindow.files().FileCount(); ++i) texts += mainWindow.files().FileAt(i);
    return texts;
  }
  QPoint At(int position) {
    return mainWindow.fileListView()->visualRect(mainWindow.files().index(position - 1)).center();
  }
  void Send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QWidget* viewport = mainWindow.fileListView()->viewport();
    QMouseEvent event(type, at, viewport->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
  }
  void Press(int position) {
    Send(QEvent::MouseButtonPress, At(position), Qt::LeftButton, Qt::LeftButton);
  }
  void MoveTo(int position) { Send(QEvent::MouseMove, At(position), Qt::NoButton, Qt::LeftButton); }
  void Release(int position) {
    Send(QEvent::MouseButtonRelease, At(position), Qt::LeftButton, Qt::NoButton);
  }
  int SelectedPosition() {
    const auto rows = mainWindow.fileListView()->selectionModel()->selectedRows();
    return rows.size() == 1 ? rows.front().row() + 1 : 0;
  }
  // True when the entry at this position lies wholly inside the list's viewport.
  bool Visible(int position) {
    return mainWindow.fileListView()->viewport()->rect().contains(
        mainWindow.fileListView()->visualRect(mainWindow.files().index(position - 1)));
  }

  QTemporaryDir programFolder;
  test::ScriptedUiScope ui;
  MainWindow mainWindow;
  test::ProgramFolderScope programFolderScope{programFolder.path()};
  ListReorder* reorder = nullptr;
  int screenY = 330;  // between the thresholds: nothing scrolls
};

struct Drag {
  const char* name;
  int pressed;
  std::vector<int> overPositions;
  const char* expected;
  int selected;
};

TEST_F(ListReorderTest, ExchangesTextsWithEachEntryPassedOver) {
  const Drag drags[] = {
      // Slowly down over the fourth and fifth: the third text travels to the end.
      {"slow down", 3, {4, 5}, "abdec", 5},
      // Straight from the first onto the fourth: only those two change places.
      {"fast jump", 1, {4}, "dbcae", 4},
      {"slow up", 5, {4, 3, 2, 1}, "eabcd", 1},
      // The dragged text follows the pointer back to where it started.
      {"there and back", 1, {3, 1}, "abcde", 1},
      {"over itself", 2, {2}, "abcde", 2},
  };
  for (const Drag& drag : drags) {
    mainWindow.files().ClearFiles();
    Fill(QStringLiteral("abcde"));
    Press(drag.pressed);
    for (const int position : drag.overPositions) MoveTo(position);
    Release(drag.overPositions.back());
    EXPECT_EQ(Texts(), QLatin1String(drag.expected)) << drag.name;
    EXPECT_EQ(SelectedPosition(), drag.selected) << drag.name;
    EXPECT_FALSE(reorder->ButtonDown()) << drag.name;
  }
  EXPECT_TRUE(ui->messages.empty());
}

TEST_F(ListReorderTest, EqualTextsNeverExchange) {
  Fill(QStringLiteral("xxy"));
  Press(1);
  MoveTo(2);  // the same path twice: nothing moves, the first stays dragged
  EXPECT_EQ(Texts(), QStringLiteral("xxy"));
  EXPECT_EQ(reorder->DraggedItem().row(), 0);
  EXPECT_EQ(SelectedPosition(), 1);
  MoveTo(3);  // a different text exchanges with the one still dragged
  EXPECT_EQ(Texts(), QStringLiteral("yxx"));
  EXPECT_EQ(SelectedPosition(), 3);
}

TEST_F(ListReorderTest, MovingWithoutTheButtonChangesNothing) {
  Fill(QStringLiteral("abc"));
  Press(1);
  Release(1);
  MoveTo(3);  // the button is up: only the pointer changes
  Send(QEvent::MouseMove, At(2), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(Texts(), QStringLiteral("abc"));
}

TEST_F(ListReorderTest, AnEntryThatLeftTheListTakesNoPart) {
  const std::pair<const char*, std::function<void(FileList&)>> leavings[] = {
      {"removed", [](FileList& files) { files.RemoveAt(2); }},
      {"cleared",
       [](FileList& files) {
         files.ClearFiles();
         for (const char* text : {"a", "c", "d"}) files.AppendFile(QLatin1String(text));
       }},
  };
  for (const auto& [name, leave] : leavings) {
    mainWindow.files().ClearFiles();
    Fill(QStringLiteral("abcd"));
    Press(2);
    Release(2);
    leave(mainWindow.files());
    EXPECT_FALSE(reorder->DraggedItem().isValid()) << name;
    // A press and move with no item click in between.
    reorder->onListMouseDown();
    const QPoint third = At(3);
    reorder->onListMouseMove(third.x(), third.y());
    reorder->onListMouseUp();
    EXPECT_EQ(Texts(), QStringLiteral("acd")) << name;
  }
}

TEST_F(ListReorderTest, APressBesideTheEntriesMovesTheEntryLastDragged) {
  // The dragged entry stays set after the release until the next item click.
  Fill(QStringLiteral("abc"));
  Press(1);
  Release(1);
  const QPoint below(At(3).x(), At(3).y() + 200);
  ASSERT_FALSE(mainWindow.fileListView()->indexAt(below).isValid());
  Send(QEvent::MouseButtonPress, below, Qt::LeftButton, Qt::LeftButton);
  MoveTo(2);
  Release(2);
  EXPECT_EQ(Texts(), QStringLiteral("bac"));
}

struct ScrollCase {
  int screenY;
  bool up;  // dragging upwards onto the top visible entry, else downwards onto the bottom one
  bool scrolls;
};

TEST_F(ListReorderTest, ScrollsOnlyBeyondTheScreenThresholds) {
  Fill(40);
  const ScrollCase cases[] = {
      {0, true, true},     {304, true, true},   {305, true, false},  {364, true, false},
      {365, true, false},  {365, false, true},  {1000, false, true}, {364, false, false},
      {305, false, false}, {304, false, false},
  };
  QTreeView* list = mainWindow.fileListView();
  for (const ScrollCase& c : cases) {
    screenY = c.screenY;
    const int target = 20;
    const int neighbour = c.up ? target - 1 : target + 1;
    list->scrollTo(mainWindow.files().index(target - 1),
                   c.up ? QAbstractItemView::PositionAtTop : QAbstractItemView::PositionAtBottom);
    ASSERT_TRUE(Visible(target));
    ASSERT_FALSE(Visible(neighbour));
    const int dragged = c.up ? target + 1 : target - 1;
    ASSERT_TRUE(Visible(dragged));
    Press(dragged);
    MoveTo(target);
    Release(target);
    EXPECT_EQ(SelectedPosition(), target) << c.screenY;
    EXPECT_EQ(Visible(neighbour), c.scrolls)
        << "screen row " << c.screenY << (c.up ? " up" : " down");
  }
}

TEST_F(ListReorderTest, AtTheEndsOfTheListThereIsNothingToScrollTo) {
  Fill(40);
  QTreeView* list = mainWindow.fileListView();
  const std::tuple<int, int, int> ends[] = {{2, 1, 0},
                                            {39, 40, 1000}};  // dragged, target, screen row
  for (const auto& [dragged, target, row] : ends) {
    screenY = row;
    list->scrollTo(mainWindow.files().index(target - 1));
    const int before = list->verticalScrollBar()->value();
    Press(dragged);
    MoveTo(target);
    Release(target);
    EXPECT_EQ(list->verticalScrollBar()->value(), before) << target;
    EXPECT_EQ(mainWindow.files().FileAt(target), QStringLiteral("/data/%1.ods").arg(dragged));
  }
}

TEST_F(ListReorderTest, TheListShowsTheDragPointerUntilTheRelease) {
  Fill(QStringLiteral("abc"));
  QWidget* viewport = mainWindow.fileListView()->viewport();
  for (const bool withPicture : {true, false}) {
    if (!withPicture) QFile::remove(programFolder.filePath(QStringLiteral("drag.ico")));
    Press(1);
    EXPECT_EQ(reorder->ListPointer(), PointerState::Custom);
    EXPECT_EQ(viewport->cursor().shape(), withPicture ? Qt::BitmapCursor : Qt::ArrowCursor);
    // The pointer is the whole list's, its header included.
    EXPECT_EQ(mainWindow.fileListView()->header()->cursor().shape(), viewport->cursor().shape());
    EXPECT_FALSE(mainWindow.fileListView()->dragEnabled());  // no drag out of the list
    // Without the picture the gesture works all the same.
    MoveTo(2);
    Release(2);
    EXPECT_EQ(reorder->ListPointer(), PointerState::Arrow);
    EXPECT_EQ(viewport->cursor().shape(), Qt::ArrowCursor);
  }
  EXPECT_EQ(Texts(), QStringLiteral("abc"));  // moved down, then back up
  EXPECT_TRUE(ui->messages.empty());
}

TEST_F(ListReorderTest, MovementOverTheListSetsTheWindowsPointerUnlessBusy) {
  Fill(QStringLiteral("ab"));
  mainWindow.pointer().SetCustomImage(QCursor(Qt::PointingHandCursor));
  mainWindow.pointer().Set(PointerState::Custom);
  Send(QEvent::MouseMove, At(1), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(mainWindow.pointer().state(), PointerState::Default);

  // During a folder scan the hourglass stays, and so does dragging.
  mainWindow.pointer().Set(PointerState::Hourglass);
  Press(1);
  EXPECT_EQ(mainWindow.fileListView()->viewport()->cursor().shape(), Qt::WaitCursor);
  MoveTo(2);
  Release(2);
  EXPECT_EQ(mainWindow.pointer().state(), PointerState::Hourglass);
  EXPECT_EQ(Texts(), QStringLiteral("ba"));
  mainWindow.pointer().Set(PointerState::Default);
  EXPECT_EQ(mainWindow.fileListView()->viewport()->cursor().shape(), Qt::ArrowCursor);
}

}  // namespace
}  // namespace vm
