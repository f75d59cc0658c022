/*
 * Tests the main window's file list as a drop target by sending drag-enter, drag-move, drag-leave
 * and drop events straight to its viewport. FileDrag packs local paths as file URLs. Enter reports
 * whether both enter and move were accepted and records the chosen action in lastAction. DragOver
 * always ends with a leave, and Drop sends the drop only after a successful Enter. Dropped folders
 * are scanned and dropped files are appended as given.
 */
#include "app/DropTarget.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTreeView>
#include <QUrl>

#include "app/MainWindow.h"
#include "gather/GatherTree.h"
#include "shell/Texts.h"
#include "shell/Yield.h"
#include "support/Scopes.h"
#include "support/ScriptedUi.h"

namespace vm {
namespace {

using test::GatherTree;

std::unique_ptr<QMimeData> FileDrag(const QStringList& paths) {
  auto data = std::make_unique<QMimeData>();
  QList<QUrl> urls;
  for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
  data->setUrls(urls);
  return data;
}

class DropTargetTest : public ::testing::Test {
 protected:
  QWidget* Viewport() { return mainWindow.fileListView()->viewport(); }
  // Drags the data over the list and away again, as the file manager does;
  // true when the list would take it.
  bool DragOver(const QMimeData* data, Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction) {
    const bool accepted = Enter(data, actions);
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(Viewport(), &leave);
    return accepted;
  }
  // Drags the data over the list and lets go; true when the list took it.
  bool Drop(const QMimeData* data) {
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    // A refused drag is closed with a leave, as a real drag would end, and no drop is sent.
    if (!Enter(data, actions)) {
      QDragLeaveEvent leave;
      QCoreApplication::sendEvent(Viewport(), &leave);
      return false;
    }
    QDropEvent drop(QPointF(12, 12), actions, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Viewport(), &drop);
    QCoreApplication::processEvents();  // the drop is taken in once the drag has ended
    return drop.isAccepted();
  }
  bool Enter(const QMimeData* data, Qt::DropActions actions) {
    QDragEnterEvent enter(QPoint(10, 10), actions, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Viewport(), &enter);
    // Without an accepted enter a real drag sends no move, so none is sent here.
    if (!enter.isAccepted()) return false;
    QDragMoveEvent move(QPoint(12, 12), actions, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Viewport(), &move);
    // The move's action is what the list picked among those offered.
    lastAction = move.dropAction();
    return move.isAccepted();
  }
  QStringList Listed() { return mainWindow.files().Files(); }

  test::ScriptedUiScope ui;
  GatherTree tree;
  MainWindow mainWindow;
  // Stays IgnoreAction until an Enter gets as far as the move.
  Qt::DropAction lastAction = Qt::IgnoreAction;
};

TEST_F(DropTargetTest, TheListTakesDrops) {
  EXPECT_TRUE(mainWindow.fileListView()->acceptDrops());
  EXPECT_TRUE(Viewport()->acceptDrops());
}

TEST_F(DropTargetTest, AnythingButAListOfLocalFilesIsRefused) {
  QMimeData text;
  text.setText(QStringLiteral("/home/user/a.ods"));
  QMimeData web;
  web.setUrls({QUrl(QStringLiteral("https://example.org/a.ods"))});
  QMimeData mixed;
  mixed.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.ods")),
                 QUrl(QStringLiteral("https://example.org/b.ods"))});
  QMimeData empty;
  // Plain text, a web URL, a mix of local and web URLs, and empty data are each refused both on
  // hover and on drop.
  for (const QMimeData* data : {&text, &web, &mixed, &empty}) {
    EXPECT_FALSE(DragOver(data));
    EXPECT_FALSE(Drop(data));
  }
  EXPECT_EQ(mainWindow.files().FileCount(), 0);
}

TEST_F(DropTargetTest, FilesAreTakenAsACopy) {
  const auto data = FileDrag({QStringLiteral("/tmp/a.ods")});
  EXPECT_TRUE(DragOver(data.get()));
  EXPECT_EQ(lastAction, Qt::CopyAction);
  // With only Move offered, the list takes Move rather than refusing.
  EXPECT_TRUE(DragOver(data.get(), Qt::MoveAction));  // the only offer is taken as it is
  EXPECT_EQ(lastAction, Qt::MoveAction);
}

TEST_F(DropTargetTest, DroppedFilesAreAppendedUnchanged) {
  // No test of type, existence, lock-file name or attributes, and no cleaning.
  const QString hidden = tree.File(QStringLiteral("D/.hidden.ods"));
  // A .txt file, a path that does not exist and a hidden file are all listed exactly as dropped.
  const QStringList paths = {tree.File(QStringLiteral("D/notes.txt")),
                             tree.Path(QStringLiteral("D/~gone.ods")), hidden};
  const auto data = FileDrag(paths);
  EXPECT_TRUE(Drop(data.get()));
  EXPECT_EQ(Listed(), paths);
}

TEST_F(DropTargetTest, TwoFoldersAndAFileKeepTheDroppedOrder) {
  tree.Files({"First/b.txt", "First/a.ods", "First/~lock.ods", "First/.hidden", "First/Sub/c.ots",
              "Second/z.ods"});
  const QString file = tree.File(QStringLiteral("single.csv"));
  const auto data =
      FileDrag({tree.Path(QStringLiteral("First")), tree.Path(QStringLiteral("Second")), file});
  bool busyDuringScan = false;
  // Records whether the window was busy at any yield during the drop's folder scan.
  test::YieldHookScope hook([&] { busyDuringScan = busyDuringScan || mainWindow.IsBusy(); });
  EXPECT_TRUE(Drop(data.get()));
  // Within First, a.ods comes before b.txt and both come before Sub/c.ots; ~lock.ods and .hidden
  // are left out, and non-.ods files are kept, unlike with the folder command.
  EXPECT_EQ(Listed(), tree.Paths({"First/a.ods", "First/b.txt", "First/Sub/c.ots", "Second/z.ods",
                                  "single.csv"}));
  EXPECT_FALSE(busyDuringScan);  // a drop does not enter the busy state
  EXPECT_TRUE(ui->messages.empty());
}

// A dropped folder's tree is scanned like the folder command's: a folder
// beneath it whose name is not text is named, not dropped in silence.
TEST_F(DropTargetTest, AFolderWhoseNameIsNotTextIsNamedInABox) {
  tree.Files({"D/a.txt"});
  // A subfolder named by a byte that is not valid text, holding a spreadsheet that cannot be
  // listed.
  const QByteArray folder = QFile::encodeName(tree.Path(QStringLiteral("D"))) + "/\xff";
  if (::mkdir(folder.constData(), 0755) != 0)
    GTEST_SKIP() << "the file system takes only valid names";
  const int fd = ::open((folder + "/lost.ods").constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(fd, 0);
  ::close(fd);
  const auto data = FileDrag({tree.Path(QStringLiteral("D"))});
  EXPECT_TRUE(Drop(data.get()));
  EXPECT_EQ(Listed(), tree.Paths({"D/a.txt"}));
  ASSERT_EQ(ui->messages.size(), 1u);
  // Only the folder header with count 1 and the escaped folder path; there is no file section,
  // since lost.ods is never reached.
  EXPECT_EQ(ui->messages[0].text, Text::kFolderNamesNotText.arg(1) + QLatin1Char('\n') +
                                      tree.Path(QStringLiteral("D/\\xff/")));
  ::unlink((folder + "/lost.ods").constData());
  ::rmdir(folder.constData());
}

TEST_F(DropTargetTest, TheSameFileInTwoDropsIsListedTwice) {
  const auto data = FileDrag({tree.File(QStringLiteral("a.ods"))});
  // Each drop appends, and nothing removes duplicates.
  Drop(data.get());
  Drop(data.get());
  EXPECT_EQ(Listed(), tree.Paths({"a.ods", "a.ods"}));
}

TEST_F(DropTargetTest, OtherEventsPassThroughToTheList) {
  QTreeView view;
  int seen = 0;
  struct Counter : QObject {
    int* seen;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::MouseButtonPress) ++*seen;
      return false;
    }
  } counter;
  counter.seen = &seen;
  // Installed before the DropTarget exists, so it sees the press only if the drop handling passes
  // it on.
  view.viewport()->installEventFilter(&counter);
  new DropTarget(&view, [](const QString&) {});
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(view.viewport(), &press);
  // Exactly once: the press is neither swallowed nor delivered twice.
  EXPECT_EQ(seen, 1);
}

}  // namespace
}  // namespace vm
