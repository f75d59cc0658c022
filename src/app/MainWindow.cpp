#include "app/MainWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeView>

#include "app/AddFiles.h"
#include "app/AddWholeFolder.h"
#include "app/DropTarget.h"
#include "app/HomePage.h"
#include "app/KindChoice.h"
#include "app/ListReorder.h"
#include "engines/IsInstalled.h"
#include "gather/SampleFiles.h"
#include "gui/Appearance.h"
#include "gui/Layout.h"
#include "gui/ProgramIcon.h"
#include "gui/ToolTip.h"
#include "shell/AppTitle.h"
#include "shell/Constants.h"
#include "shell/ErrorBox.h"
#include "shell/ErrorTags.h"
#include "shell/FileTests.h"
#include "shell/Program.h"
#include "shell/Settings.h"
#include "shell/SettingsKeys.h"
#include "shell/Texts.h"
#include "update/PropertyWindow.h"
#include "update/UndoLastRun.h"

namespace vm {
namespace {

// The objectNames are the control names of the first release: a skin (a
// style sheet) may address a control by them.
constexpr const char* kWindowName = "Form1";
constexpr const char* kFileListName = "ListView1";

// The main window's push buttons, in focus order after the file list. Every
// button is 405 twips high.
struct ButtonRow {
  void (MainWindow::*onClicked)();
  const char* objectName;
  const char* caption;
  int left, top, width;  // twips
};
constexpr ButtonRow kButtonRows[] = {
    {&MainWindow::onAddFilesClicked, "PushButton1", "Add Calc File(s)", 120, 3250, 3840},
    {&MainWindow::onAddFolderClicked, "PushButton4", "Add All Calc File(s) In Folder", 4080, 3250,
     3840},
    {&MainWindow::onNextClicked, "PushButton2", "Next", 120, 4270, 7800},
    {&MainWindow::onClearListClicked, "PushButton8", "Clear List", 120, 3760, 3840},
    {&MainWindow::onLoadSamplesClicked, "PushButton9", "Load Sample/Example Files", 4080, 3760,
     3840},
    {&MainWindow::onHelpClicked, "PushButton3", "Help", 120, 120, 7800},
};
constexpr int kButtonHeight = 405;

// The property window's "Undo Last Run", offered here too: after a restart the
// last run is still there to take back, and the property window opens only
// with files listed.
constexpr const char* kUndoActionName = "mnuUndoLastRun";
constexpr const char* kUndoActionCaption = "Undo Last Run";

// The choice of document kinds came after the first release, whose window has
// no free room: it sits at the foot of the list, left of the horizontal scroll
// bar, which is always shown for it.
constexpr const char* kKindChoiceName = "chkAllDocumentKinds";

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QWidget(parent) {
  SetUpDesignedWindow(this, kWindowName, 8040, 4785);
  BuildFileList();
  BuildButtons();
  BuildUndoAction();
  BuildKindChoice();
  fileListView_->setFocus();  // the window opens with the list focused
  InstallWindowLook(this, pointer_);
  new ListReorder(fileListView_, files_, pointer_);
}

MainWindow::~MainWindow() = default;

void MainWindow::BuildFileList() {
  fileListView_ = new QTreeView(this);
  fileListView_->setObjectName(QLatin1String(kFileListName));
  fileListView_->setAccessibleName(Text::kFileListColumn);
  fileListView_->setToolTip(Text::kFileListHint);
  // The hint shows in a label window of its own, which a screen reader does
  // not read as the list's: the list says it itself.
  fileListView_->setAccessibleDescription(Text::kFileListHint);
  WrapToolTipToWidth(fileListView_);  // the hint is wider than the window
  fileListView_->setModel(&files_);
  fileListView_->setRootIsDecorated(false);
  fileListView_->setUniformRowHeights(true);
  fileListView_->setItemsExpandable(false);
  fileListView_->setSelectionMode(QAbstractItemView::SingleSelection);
  fileListView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  fileListView_->header()->setStretchLastSection(false);
  fileListView_->header()->setSectionsMovable(false);
  fileListView_->setHeaderHidden(false);
  fileListView_->installEventFilter(this);
  fileListView_->viewport()->installEventFilter(this);
  new DropTarget(fileListView_, [this](const QString& path) { files_.AppendFile(path); });
  Place(fileListView_, 120, 630, 7800, 2535);
}

void MainWindow::BuildButtons() {
  QWidget* previous = fileListView_;  // focus moves from the list through the buttons
  for (const ButtonRow& row : kButtonRows) {
    QPushButton* button = AddPushButton(this, row.objectName, row.caption,
                                        {row.left, row.top, row.width, kButtonHeight});
    connect(button, &QPushButton::clicked, this, row.onClicked);
    setTabOrder(previous, button);
    previous = button;
  }
}

void MainWindow::BuildKindChoice() {
  kindChoice_ = new QCheckBox(Text::kAllKindsChoice);
  kindChoice_->setObjectName(QLatin1String(kKindChoiceName));
  kindChoice_->setAccessibleName(Text::kAllKindsChoice);
  kindChoice_->setToolTip(Text::kAllKindsHint);
  kindChoice_->setAccessibleDescription(Text::kAllKindsHint);
  kindChoice_->setFont(WindowFont());
  kindChoice_->setChecked(ReadKindChoice() == KindChoice::All);
  connect(kindChoice_, &QCheckBox::toggled, this,
          [](bool all) { WriteKindChoice(all ? KindChoice::All : KindChoice::Spreadsheets); });
  fileListView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // A little room between the list's frame and the box.
  auto* holder = new QWidget;
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(Twips(45), 0, Twips(90), 0);
  row->addWidget(kindChoice_);
  fileListView_->addScrollBarWidget(holder, Qt::AlignLeft);
  kindChoice_->installEventFilter(this);  // its height follows its style and font
  FitListFootToKindChoice();
  // Last in the focus order, after Help, so the first release's order stays.
  setTabOrder(
      findChild<QPushButton*>(QLatin1String(kButtonRows[std::size(kButtonRows) - 1].objectName)),
      kindChoice_);
}

// The strip at the list's foot is as high as the scroll bar in it, and a
// skin's bars are thinner than a check box: the bar grows to the box.
void MainWindow::FitListFootToKindChoice() {
  const QString height = QStringLiteral("QScrollBar:horizontal { height: %1px; }")
                             .arg(kindChoice_->sizeHint().height());
  QScrollBar* bar = fileListView_->horizontalScrollBar();
  if (bar->styleSheet() != height) bar->setStyleSheet(height);
}

void MainWindow::BuildUndoAction() {
  auto* undo = new QAction(QString::fromUtf8(kUndoActionCaption), this);
  undo->setObjectName(QLatin1String(kUndoActionName));
  undo->setShortcut(QKeySequence::Undo);
  undo->setShortcutContext(Qt::WindowShortcut);
  connect(undo, &QAction::triggered, this, &MainWindow::onUndoLastRunTriggered);
  addAction(undo);  // the shortcut works wherever the focus is in this window
  // The list's own menu (right click, the menu key, Shift+F10) names it.
  fileListView_->addAction(undo);
  fileListView_->setContextMenuPolicy(Qt::ActionsContextMenu);
}

bool MainWindow::runStartUp() {
  Steps steps(ErrorTag::kStartUp);
  steps.Run(100, [this] { ApplyMainWindowLook(this); });
  if (steps.Test(104, [] { return PathExists(ProgramFile(kHandPointerFile)); }))
    steps.Run(106, [this] { pointer_.LoadCustomImage(ProgramFile(kHandPointerFile)); });
  steps.Run(108, [] { VisitHomePageSometimes(); });
  if (steps.Test(108, [] { return ReadSetting(SettingsKey::kSampleList, QString()).isEmpty(); }))
    steps.Run(108, [] { SaveSampleList(); });
  steps.Run(126, [this] {
    setWindowTitle(kProductName);
    setWindowIcon(ProgramIcon());
    SetAppTitle();
  });
  steps.Run(128, [this] { files_.SetColumnHeader(Text::kFileListColumn); });
  steps.Run(130, [this] { fileListView_->header()->resizeSection(0, Twips(7000)); });
  // Without a working engine there is nothing this program can do.
  bool officeReached = true;
  steps.Run(132, [&] { officeReached = CheckOfficeInstalled(); });
  return officeReached;
}

void MainWindow::onAddFilesClicked() {
  AddFilesByDialog(this, AddFilesRequest(ReadKindChoice()),
                   [this](const QString& path) { files_.AppendFile(path); });
}

void MainWindow::onNextClicked() {
  Steps steps(ErrorTag::kNext);
  if (nextRunning_) return;
  nextRunning_ = true;
  if (steps.Test(104, [this] { return files_.FileCount() > 0; })) {
    steps.Run(106, [this] {
      if (!propertyWindow_) {
        propertyWindow_ = std::make_unique<PropertyWindow>(files_, this);
        propertyWindow_->load();
        CentreOnScreen(propertyWindow_.get());
      }
      propertyWindow_->show();
    });
    steps.Run(108, [this] { hide(); });
  } else {
    steps.Run(110, [this] { ShowMessageBox(this, Text::kNoFilesAdded); });
  }
  nextRunning_ = false;
}

void MainWindow::onHelpClicked() {
  Steps steps(ErrorTag::kHelp);
  steps.Run(100, [this] { ShowMessageBox(this, Text::kHelpBeforeContactPage + kContactPage); });
}

void MainWindow::onAddFolderClicked() {
  AddWholeFolder(this, pointer_, FolderPatterns(ReadKindChoice()),
                 [this](const QString& path) { files_.AppendFile(path); });
}

void MainWindow::onClearListClicked() {
  Steps steps(ErrorTag::kClearList);
  steps.Run(100, [this] {
    if (!IsBusy()) files_.ClearFiles();
  });
}

void MainWindow::onLoadSamplesClicked() {
  LoadSampleFiles(
      this, [this](const QString& path) { return files_.ListContains(path); },
      [this](const QString& path) { files_.AppendFile(path); });
}

void MainWindow::onUndoLastRunTriggered() {
  Steps steps(ErrorTag::kMainUndoLastRun);
  if (IsBusy()) return;  // a folder scan is still filling the list
  steps.Run(100, [this] { UndoLastRun(this); });
}

int MainWindow::SelectedPosition() const {
  const auto selected = fileListView_->selectionModel()->selectedRows();
  return selected.isEmpty() ? 0 : selected.front().row() + 1;
}

void MainWindow::RemoveSelectedFile() {
  if (IsBusy() || files_.FileCount() == 0) return;
  // With items but none selected nothing is removed.
  if (const int position = SelectedPosition()) files_.RemoveAt(position);
}

void MainWindow::onListKeyDown(int key) {
  if (key == Qt::Key_Delete) RemoveSelectedFile();
}

void MainWindow::onListDoubleClicked() { RemoveSelectedFile(); }

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == kindChoice_ &&
      (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange ||
       event->type() == QEvent::Polish))
    FitListFootToKindChoice();
  if (watched == fileListView_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Delete) {
      onListKeyDown(key);
      return true;
    }
  }
  if (watched == fileListView_->viewport() && event->type() == QEvent::MouseButtonDblClick) {
    onListDoubleClicked();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  EndProgram(0);
}

}  // namespace vm
