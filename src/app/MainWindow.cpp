#include "app/MainWindow.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeView>

#include "app/AddFiles.h"
#include "app/AddWholeFolder.h"
#include "app/DropTarget.h"
#include "app/HomePage.h"
#include "app/ListReorder.h"
#include "gather/SampleFiles.h"
#include "gui/Appearance.h"
#include "gui/Layout.h"
#include "gui/ProgramIcon.h"
#include "gui/ToolTip.h"
#include "office/IsInstalled.h"
#include "shell/AppTitle.h"
#include "shell/Constants.h"
#include "shell/ErrorBox.h"
#include "shell/ErrorTags.h"
#include "shell/FileTests.h"
#include "shell/Program.h"
#include "shell/Settings.h"
#include "update/PropertyWindow.h"

namespace vm {
namespace {
const QString kListHint = QStringLiteral(
    "Drag and drop files here. Double-click item to remove it. Move | line to right and out of "
    "window to reveal full names.");
}  // namespace

MainWindow::MainWindow(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Form1"));
  setFont(WindowFont());
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  MakeFixedWindow(this, 8040, 4785);

  auto* help = AddButton("PushButton3", QStringLiteral("Help"), 120, 120, 7800);

  fileListView_ = new QTreeView(this);
  fileListView_->setObjectName(QStringLiteral("ListView1"));
  fileListView_->setAccessibleName(QStringLiteral("Calc File(s)"));
  fileListView_->setToolTip(kListHint);
  WrapToolTipToWidth(fileListView_);  // the hint is wider than the window
  fileListView_->setModel(&files_);
  fileListView_->setRootIsDecorated(false);
  fileListView_->setUniformRowHeights(true);
  fileListView_->setItemsExpandable(false);
  fileListView_->setSelectionMode(QAbstractItemView::SingleSelection);
  fileListView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  fileListView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  fileListView_->header()->setStretchLastSection(false);
  fileListView_->header()->setSectionsMovable(false);
  fileListView_->setHeaderHidden(false);
  fileListView_->installEventFilter(this);
  fileListView_->viewport()->installEventFilter(this);
  new DropTarget(fileListView_, [this](const QString& path) { files_.AppendFile(path); });
  Place(fileListView_, 120, 630, 7800, 2535);

  auto* add = AddButton("PushButton1", QStringLiteral("Add Calc File(s)"), 120, 3250, 3840);
  auto* addAll =
      AddButton("PushButton4", QStringLiteral("Add All Calc File(s) In Folder"), 4080, 3250, 3840);
  auto* clear = AddButton("PushButton8", QStringLiteral("Clear List"), 120, 3760, 3840);
  auto* samples =
      AddButton("PushButton9", QStringLiteral("Load Sample/Example Files"), 4080, 3760, 3840);
  auto* next = AddButton("PushButton2", QStringLiteral("Next"), 120, 4270, 7800);

  // Focus order: the list first, "Help" last.
  setTabOrder(fileListView_, add);
  setTabOrder(add, addAll);
  setTabOrder(addAll, next);
  setTabOrder(next, clear);
  setTabOrder(clear, samples);
  setTabOrder(samples, help);
  fileListView_->setFocus();  // the window opens with the list focused

  connect(add, &QPushButton::clicked, this, &MainWindow::onAddFilesClicked);
  connect(next, &QPushButton::clicked, this, &MainWindow::onNextClicked);
  connect(help, &QPushButton::clicked, this, &MainWindow::onHelpClicked);
  connect(addAll, &QPushButton::clicked, this, &MainWindow::onAddFolderClicked);
  connect(clear, &QPushButton::clicked, this, &MainWindow::onClearListClicked);
  connect(samples, &QPushButton::clicked, this, &MainWindow::onLoadSamplesClicked);

  InstallWindowLook(this, pointer_);
  new ListReorder(fileListView_, files_, pointer_);
}

MainWindow::~MainWindow() = default;

QPushButton* MainWindow::AddButton(const char* name, const QString& caption, int left, int top,
                                   int width) {
  auto* button = new QPushButton(caption, this);
  button->setObjectName(QLatin1String(name));
  button->setFont(ButtonFont());
  button->setAutoDefault(true);  // Enter presses the button that has the focus
  Place(button, left, top, width, 405);
  return button;
}

bool MainWindow::runStartUp() {
  Steps steps(ErrorTag::kStartUp);
  steps.Run(100, [this] { ApplyMainWindowLook(this); });
  if (steps.Test(104, [] { return PathExists(ProgramFile(QStringLiteral("HAND-M.CUR"))); }))
    steps.Run(106, [this] { pointer_.LoadCustomImage(ProgramFile(QStringLiteral("HAND-M.CUR"))); });
  steps.Run(108, [] { VisitHomePageSometimes(); });
  if (steps.Test(108, [] { return ReadSetting(QStringLiteral("Snapshot"), QString()).isEmpty(); }))
    steps.Run(108, [] { SaveSampleList(); });
  steps.Run(126, [this] {
    setWindowTitle(kProductName);
    setWindowIcon(ProgramIcon());
    SetAppTitle();
  });
  steps.Run(128, [this] { files_.SetColumnHeader(QStringLiteral("Calc File(s)")); });
  steps.Run(130, [this] { fileListView_->header()->resizeSection(0, Twips(7000)); });
  // Without a working engine there is nothing this program can do.
  bool officeReached = true;
  steps.Run(132, [&] { officeReached = CheckOfficeInstalled(); });
  return officeReached;
}

void MainWindow::onAddFilesClicked() {
  AddFilesByDialog(this, [this](const QString& path) { files_.AppendFile(path); });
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
    steps.Run(110, [this] { ShowMessageBox(this, QStringLiteral("No files added.")); });
  }
  nextRunning_ = false;
}

void MainWindow::onHelpClicked() {
  Steps steps(ErrorTag::kHelp);
  steps.Run(100, [this] {
    ShowMessageBox(this,
                   QStringLiteral("Questions? Please contact Team Kelvarin at ") + kContactPage);
  });
}

void MainWindow::onAddFolderClicked() {
  AddWholeFolder(this, pointer_, [this](const QString& path) { files_.AppendFile(path); });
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
