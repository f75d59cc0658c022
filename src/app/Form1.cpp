/*
 * Builds a fixed-size white window holding a one-column file list and six buttons, all of which
 * fill or empty the shared FileList model files_. Files reach the list from the add dialog, a
 * folder scan, the sample files and drag-and-drop, and ListReorder rearranges entries by dragging.
 * Form_Load must run after construction to finish the set-up, and its result says whether the
 * program can go on. Delete or a double-click removes the selected entry unless the pointer shows
 * the hourglass. Next creates Form2 once over the same list and hides this window; closing this
 * window ends the program.
 */
#include "app/Form1.h"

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
#include "office/IsInstalled.h"
#include "shell/AppTitle.h"
#include "shell/Constants.h"
#include "shell/ErrorBox.h"
#include "shell/FileTests.h"
#include "shell/Program.h"
#include "shell/Settings.h"
#include "update/Form2.h"

namespace vm {
namespace {
// Builds the prefix given to Steps for each handler: a fixed text, then the procedure's name, then
// a space.
QString Tag(const char* procedure) {
  return QStringLiteral("in Tessary2021/08/31.Form1.") + QLatin1String(procedure) +
         QLatin1Char(' ');
}
const QString kListHint = QStringLiteral(
    "Drag and drop files here. Double-click item to remove it. Move | line to right and out of "
    "window to reveal full names.");
}  // namespace

Form1::Form1(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Form1"));
  setFont(WindowFont());
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  // The window cannot be resized, so every Place call below uses fixed positions in the same units
  // as this size.
  MakeFixedWindow(this, 8040, 4785);

  // Help is created first but sits last in the focus chain; creation order does not decide focus.
  auto* help = AddButton("PushButton3", QStringLiteral("Help"), 120, 120, 7800);

  listView1_ = new QTreeView(this);
  listView1_->setObjectName(QStringLiteral("ListView1"));
  listView1_->setAccessibleName(QStringLiteral("Calc File(s)"));
  listView1_->setToolTip(kListHint);
  listView1_->setModel(&files_);
  listView1_->setRootIsDecorated(false);
  listView1_->setUniformRowHeights(true);
  listView1_->setItemsExpandable(false);
  listView1_->setSelectionMode(QAbstractItemView::SingleSelection);
  listView1_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  listView1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  listView1_->header()->setStretchLastSection(false);
  listView1_->header()->setSectionsMovable(false);
  listView1_->setHeaderHidden(false);
  // Key presses reach the view itself, but double-clicks reach its viewport, so both need this
  // filter; eventFilter tells them apart by the watched object.
  listView1_->installEventFilter(this);
  listView1_->viewport()->installEventFilter(this);
  // Each path the drop target hands over is appended exactly as given.
  new DropTarget(listView1_, [this](const QString& path) { files_.AppendFile(path); });
  Place(listView1_, 120, 630, 7800, 2535);

  auto* add = AddButton("PushButton1", QStringLiteral("Add Calc File(s)"), 120, 3250, 3840);
  auto* addAll =
      AddButton("PushButton4", QStringLiteral("Add All Calc File(s) In Folder"), 4080, 3250, 3840);
  auto* clear = AddButton("PushButton8", QStringLiteral("Clear List"), 120, 3760, 3840);
  auto* samples =
      AddButton("PushButton9", QStringLiteral("Load Sample/Example Files"), 4080, 3760, 3840);
  auto* next = AddButton("PushButton2", QStringLiteral("Next"), 120, 4270, 7800);

  // Focus order: the list first, "Help" last.
  setTabOrder(listView1_, add);
  setTabOrder(add, addAll);
  setTabOrder(addAll, next);
  // Focus does not follow the layout: Next, on the bottom row at 4270, comes before Clear List and
  // the samples button on the row above at 3760.
  setTabOrder(next, clear);
  setTabOrder(clear, samples);
  setTabOrder(samples, help);
  listView1_->setFocus();  // the window opens with the list focused

  connect(add, &QPushButton::clicked, this, &Form1::PushButton1_Click);
  connect(next, &QPushButton::clicked, this, &Form1::PushButton2_Click);
  connect(help, &QPushButton::clicked, this, &Form1::PushButton3_Click);
  connect(addAll, &QPushButton::clicked, this, &Form1::PushButton4_Click);
  connect(clear, &QPushButton::clicked, this, &Form1::PushButton8_Click);
  connect(samples, &QPushButton::clicked, this, &Form1::PushButton9_Click);

  InstallWindowLook(this, pointer_);
  // ListReorder parents itself to the list, so the view owns it. It shares pointer_ with the
  // window look installed just above.
  new ListReorder(listView1_, files_, pointer_);
}

Form1::~Form1() = default;

// Every button gets the button font and a height of 405 in Place's units, so only the left edge,
// top and width differ.
QPushButton* Form1::AddButton(const char* name, const QString& caption, int left, int top,
                              int width) {
  auto* button = new QPushButton(caption, this);
  button->setObjectName(QLatin1String(name));
  button->setFont(ButtonFont());
  Place(button, left, top, width, 405);
  return button;
}

bool Form1::Form_Load() {
  Steps steps(Tag("Form_Load"));
  steps.Run(100, [this] { ApplyMainWindowLook(this); });
  // Without the cursor file beside the program, pointer_ keeps its default image.
  if (steps.Test(104, [] { return PathExists(ProgramFile(QStringLiteral("HAND-M.CUR"))); }))
    steps.Run(106, [this] { pointer_.LoadCustomImage(ProgramFile(QStringLiteral("HAND-M.CUR"))); });
  steps.Run(108, [] { VisitHomePageSometimes(); });
  // The setting's default is an empty string, so a missing setting also triggers saving the sample
  // list.
  if (steps.Test(108, [] { return ReadSetting(QStringLiteral("Snapshot"), QString()).isEmpty(); }))
    steps.Run(108, [] { SaveSampleList(); });
  steps.Run(126, [this] {
    setWindowTitle(kProductName);
    setWindowIcon(ProgramIcon());
    SetAppTitle();
  });
  steps.Run(128, [this] { files_.SetColumnHeader(QStringLiteral("Calc File(s)")); });
  // Because the last section does not stretch, this width stays fixed and longer names need the
  // horizontal scroll bar, as the list's hint says.
  steps.Run(130, [this] { listView1_->header()->resizeSection(0, Twips(7000)); });
  // Without a working engine there is nothing this program can do.
  bool officeReached = true;
  // officeReached starts as true, so only the value this step assigns can make Form_Load report
  // that the program must end.
  steps.Run(132, [&] { officeReached = CheckOfficeInstalled(); });
  return officeReached;
}

void Form1::PushButton1_Click() {
  AddFilesByDialog(this, [this](const QString& path) { files_.AppendFile(path); });
}

void Form1::PushButton2_Click() {
  Steps steps(Tag("PushButton2_Click"));
  // A second Next that arrives while this handler is still running is ignored; both branches clear
  // the flag at the end.
  if (nextRunning_) return;
  nextRunning_ = true;
  if (steps.Test(104, [this] { return files_.FileCount() > 0; })) {
    steps.Run(106, [this] {
      // The window is made and loaded only once; later clicks show the same Form2, which holds a
      // reference to this window's live files_.
      if (!form2_) {
        form2_ = std::make_unique<Form2>(files_, this);
        form2_->Form_Load();
        CentreOnScreen(form2_.get());
      }
      form2_->show();
    });
    // The window is hidden rather than closed, because closeEvent would end the program.
    steps.Run(108, [this] { hide(); });
  } else {
    steps.Run(110, [this] { ShowMessageBox(this, QStringLiteral("No files added.")); });
  }
  nextRunning_ = false;
}

void Form1::PushButton3_Click() {
  Steps steps(Tag("PushButton3_Click"));
  steps.Run(100, [this] {
    ShowMessageBox(this,
                   QStringLiteral("Questions? Please contact Team Kelvarin at ") + kContactPage);
  });
}

void Form1::PushButton4_Click() {
  AddWholeFolder(this, pointer_, [this](const QString& path) { files_.AppendFile(path); });
}

void Form1::PushButton8_Click() {
  Steps steps(Tag("PushButton8_Click"));
  steps.Run(100, [this] {
    // While busy, the click is ignored without any message.
    if (!IsBusy()) files_.ClearFiles();
  });
}

void Form1::PushButton9_Click() {
  // LoadSampleFiles gets two callbacks: one asks whether a path is already listed, and the other
  // appends a path.
  LoadSampleFiles(
      this, [this](const QString& path) { return files_.ListContains(path); },
      [this](const QString& path) { files_.AppendFile(path); });
}

int Form1::SelectedPosition() const {
  const auto selected = listView1_->selectionModel()->selectedRows();
  // Single selection means at most one row. Row 2 gives position 3, and no selection gives 0.
  return selected.isEmpty() ? 0 : selected.front().row() + 1;
}

void Form1::RemoveSelectedFile() {
  if (IsBusy() || files_.FileCount() == 0) return;
  // With items but none selected nothing is removed.
  if (const int position = SelectedPosition()) files_.RemoveAt(position);
}

void Form1::ListView1_KeyDown(int key) {
  if (key == Qt::Key_Delete) RemoveSelectedFile();
}

void Form1::ListView1_DblClick() { RemoveSelectedFile(); }

bool Form1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == listView1_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Only Delete is consumed; every other key still reaches the view for navigation.
    if (key == Qt::Key_Delete) {
      ListView1_KeyDown(key);
      return true;
    }
  }
  if (watched == listView1_->viewport() && event->type() == QEvent::MouseButtonDblClick) {
    ListView1_DblClick();
    // Consuming the double-click keeps the view's own double-click handling from running after the
    // removal.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void Form1::closeEvent(QCloseEvent* event) {
  event->accept();
  // Closing this window ends the whole program with code 0, even while Form2 exists.
  EndProgram(0);
}

}  // namespace vm
