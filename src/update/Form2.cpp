/*
 * The property window. It lays out four option groups (title, subject, keywords, comments), an
 * output folder box, a progress bar and buttons, then writes every choice and text to settings as
 * it changes. Form_Load brings them back under the Loading flag, so option toggles made by the
 * restore are not written again. The window is both the choices and the progress display that
 * RunBatch reads for each file. Every action in the handlers runs as a numbered step of a Steps
 * object, tagged with the procedure's name.
 */
#include "update/Form2.h"

#include <QCloseEvent>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>

#include "gather/BrowseForFolder.h"
#include "gui/Appearance.h"
#include "gui/Layout.h"
#include "gui/ProgramIcon.h"
#include "shell/Constants.h"
#include "shell/ErrorBox.h"
#include "shell/Failure.h"
#include "shell/FileTests.h"
#include "shell/Program.h"
#include "shell/Settings.h"
#include "update/BatchRun.h"

namespace vm {
namespace {

// Builds the context text for Steps: a fixed prefix, "Form2.", the procedure name and a trailing
// space.
QString Tag(const char* procedure) {
  return QStringLiteral("in Tessary2021/08/31.Form2.") + QLatin1String(procedure) +
         QLatin1Char(' ');
}

// Selecting clears the group's other buttons; clearing the selected one leaves
// the group with none, as a stored "False" for every button does.
void SetOptionValue(QRadioButton* option, bool selected) {
  if (selected) {
    option->setChecked(true);
  } else if (option->isChecked()) {
    // Auto-exclusive has to be off for this: Qt ignores setChecked(false) on the checked button of
    // an auto-exclusive group.
    option->setAutoExclusive(false);
    option->setChecked(false);
    option->setAutoExclusive(true);
  }
}

}  // namespace

QString GetDesktopFolder() {
  const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  // Turns an unknown desktop location into a Failure with this text, which the calling step then
  // reports.
  if (desktop.isEmpty()) throw Failure(QStringLiteral("Invalid procedure call or argument"));
  QString folder = QDir::toNativeSeparators(desktop);
  // Adds a trailing separator if missing; for example "/home/u/Desktop" becomes
  // "/home/u/Desktop/".
  if (!folder.endsWith(QDir::separator())) folder += QDir::separator();
  return folder;
}

Form2::Form2(FileSource& files, QWidget* mainWindow) : files_(files), mainWindow_(mainWindow) {
  setObjectName(QStringLiteral("Form2"));
  setFont(WindowFont());
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  // Here and in every Add call, the numbers are the design's coordinates as Place and
  // MakeFixedWindow take them.
  MakeFixedWindow(this, 9240, 4980);

  QGroupBox* frame1 = AddFrame("Frame1", QStringLiteral("Title"), 120, 120, 4440, 1095);
  option3_ = AddOption(frame1, "Option3", QStringLiteral("Change to:"), 240, 240, 1575);
  text1_ = AddText(frame1, "Text1", QStringLiteral("Title"), 1920, 240, 2295, 345);
  option2_ = AddOption(frame1, "Option2", QStringLiteral("Do not change"), 240, 480, 1575);
  option1_ = AddOption(frame1, "Option1", QStringLiteral("Use filename as title"), 240, 720, 2415);

  QGroupBox* frame2 = AddFrame("Frame2", QStringLiteral("Subject"), 120, 1260, 4440, 855);
  option4_ = AddOption(frame2, "Option4", QStringLiteral("Change to:"), 240, 240, 1575);
  text2_ = AddText(frame2, "Text2", QStringLiteral("Subject"), 1920, 240, 2295, 345);
  option5_ = AddOption(frame2, "Option5", QStringLiteral("Do not change"), 240, 480, 1575);

  QGroupBox* frame7 = AddFrame("Frame7", QStringLiteral("Keywords"), 120, 2160, 4440, 855);
  option15_ = AddOption(frame7, "Option15", QStringLiteral("Change to:"), 240, 240, 1575);
  text7_ = AddText(frame7, "Text7", QStringLiteral("Keywords"), 1920, 240, 2295, 345);
  option14_ = AddOption(frame7, "Option14", QStringLiteral("Do not change"), 240, 480, 1575);

  QGroupBox* frame8 = AddFrame("Frame8", QStringLiteral("Comments"), 4680, 120, 4440, 2900);
  option17_ = AddOption(frame8, "Option17", QStringLiteral("Change to:"), 240, 300, 1575);
  text8_ = AddText(frame8, "Text8", QStringLiteral("Comments"), 1920, 300, 2295, 2145);
  text8_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  option16_ = AddOption(frame8, "Option16", QStringLiteral("Do not change"), 240, 2520, 1575);

  QGroupBox* frame9 =
      AddFrame("Frame9", QStringLiteral("Save Results To This Folder"), 120, 3060, 9000, 810);
  text13_ = AddText(frame9, "Text13", QStringLiteral("Output folder"), 240, 300, 7800, 345);
  pushButton4_ = AddButton(frame9, "PushButton4", QStringLiteral("..."), 8160, 300, 600, 345);

  progressBar1_ = new QProgressBar(this);
  progressBar1_->setObjectName(QStringLiteral("ProgressBar1"));
  progressBar1_->setAccessibleName(QStringLiteral("Progress"));
  progressBar1_->setRange(0, 100);
  progressBar1_->setValue(0);
  progressBar1_->setTextVisible(true);
  progressBar1_->setAlignment(Qt::AlignCenter);
  progressBar1_->setFormat(QStringLiteral("Progress Bar"));
  Place(progressBar1_, 120, 4000, 9000, 405);

  pushButton2_ = AddButton(this, "PushButton2", QStringLiteral("< Back"), 120, 4530, 4440, 405);
  pushButton1_ = AddButton(this, "PushButton1", QStringLiteral("Start Changing Properties"), 4680,
                           4530, 4440, 405);

  // The design selects "Do not change" in every group.
  option2_->setChecked(true);
  option5_->setChecked(true);
  option14_->setChecked(true);
  option16_->setChecked(true);
  // The design's texts, replaced by the saved ones when the window loads.
  text1_->setText(QStringLiteral("Text1"));
  text2_->setText(QStringLiteral("Text2"));
  text7_->setText(QStringLiteral("Text7"));
  text8_->setText(QStringLiteral("Text8"));

  // Each group holds its "Change to:" option, its text box, and every option with its settings
  // key; only Title has a third option (use filename).
  title_ = {option3_,
            text1_,
            {{option1_, QStringLiteral("Option1")},
             {option2_, QStringLiteral("Option2")},
             {option3_, QStringLiteral("Option3")}}};
  subject_ = {option4_,
              text2_,
              {{option4_, QStringLiteral("Option4")}, {option5_, QStringLiteral("Option5")}}};
  keywords_ = {option15_,
               text7_,
               {{option14_, QStringLiteral("Option14")}, {option15_, QStringLiteral("Option15")}}};
  comments_ = {option17_,
               text8_,
               {{option16_, QStringLiteral("Option16")}, {option17_, QStringLiteral("Option17")}}};
  // The groups are members, so the references that ConnectGroup's handlers keep to them stay valid
  // for the window's life.
  ConnectGroup(title_, QStringLiteral("Text1"));
  ConnectGroup(subject_, QStringLiteral("Text2"));
  ConnectGroup(keywords_, QStringLiteral("Text7"));
  ConnectGroup(comments_, QStringLiteral("Text8"));
  // The folder is saved on every change, including when Form_Load or the browse button sets it.
  connect(text13_, &QLineEdit::textChanged, this,
          [](const QString& text) { WriteSetting(QStringLiteral("Text13"), text); });

  // Focus order: the Title box first, the output folder and its button last.
  const QList<QWidget*> order = {text1_,       text2_,    option1_,    option2_,      option3_,
                                 option4_,     option5_,  text7_,      option14_,     option15_,
                                 text8_,       option16_, option17_,   progressBar1_, pushButton2_,
                                 pushButton1_, text13_,   pushButton4_};
  // Links each widget to the next one, from the Title box to the folder button.
  for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
  text1_->setFocus();  // the window opens in the Title box

  connect(pushButton1_, &QPushButton::clicked, this, &Form2::PushButton1_Click);
  connect(pushButton2_, &QPushButton::clicked, this, &Form2::PushButton2_Click);
  connect(pushButton4_, &QPushButton::clicked, this, &Form2::PushButton4_Click);

  // pointer_ is the pointer state that Form_Load gives the custom image and that SetHourglass
  // switches.
  InstallWindowLook(this, pointer_);
}

QGroupBox* Form2::AddFrame(const char* name, const QString& caption, int left, int top, int width,
                           int height) {
  auto* frame = new QGroupBox(caption, this);
  frame->setObjectName(QLatin1String(name));
  // The caption sits on the frame's top line, so the first row of a frame
  // lies inside it as designed.
  frame->setStyleSheet(QStringLiteral(
      "QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 7px; }"
      "QGroupBox::title { subcontrol-origin: margin; left: 6px; padding: 0 2px; }"));
  Place(frame, left, top, width, height);
  return frame;
}

QRadioButton* Form2::AddOption(QWidget* frame, const char* name, const QString& caption, int left,
                               int top, int width) {
  auto* option = new QRadioButton(caption, frame);
  option->setFont(WindowFont());  // the frame's style sheet would otherwise reset it
  option->setObjectName(QLatin1String(name));
  // Every option is 255 high; only its width varies.
  Place(option, left, top, width, 255);
  return option;
}

QLineEdit* Form2::AddText(QWidget* frame, const char* name, const QString& accessibleName, int left,
                          int top, int width, int height) {
  auto* text = new QLineEdit(frame);
  text->setFont(WindowFont());
  text->setObjectName(QLatin1String(name));
  text->setAccessibleName(accessibleName);
  Place(text, left, top, width, height);
  return text;
}

QPushButton* Form2::AddButton(QWidget* parent, const char* name, const QString& caption, int left,
                              int top, int width, int height) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QLatin1String(name));
  button->setFont(ButtonFont());
  Place(button, left, top, width, height);
  return button;
}

void Form2::ConnectGroup(Group& group, const QString& textKey) {
  for (auto& [option, key] : group.options) {
    connect(option, &QRadioButton::toggled, this, [this, &group](bool selected) {
      // Only the newly selected button writes, and WriteGroup stores every key of the group, so
      // one click saves true for that option and false for the others. While Loading is set
      // nothing is written, so the restore does not rewrite settings halfway.
      if (selected && !Loading) WriteGroup(group);
    });
  }
  // Typing selects "Change to:" (saving the group as a click would), then the
  // text itself is saved; this also runs when the program sets the text.
  connect(group.text, &QLineEdit::textChanged, this, [&group, textKey](const QString& text) {
    // Clearing the text leaves the selection as it is. This is not blocked by Loading, which is
    // why Form_Load restores texts before options.
    if (!text.isEmpty()) group.changeTo->setChecked(true);
    WriteSetting(textKey, text);
  });
}

void Form2::WriteGroup(const Group& group) {
  for (const auto& [option, key] : group.options) WriteBoolSetting(key, option->isChecked());
}

void Form2::Form_Load() {
  Steps steps(Tag("Form_Load"));
  // Set first, so that the option toggles caused by the restore write nothing.
  steps.Run(100, [this] { Loading = true; });
  steps.Run(102, [this] { ApplyFaceColours(this); });
  steps.Run(104, [this] { setWindowIcon(ProgramIcon()); });
  // The custom pointer image is loaded only when the file exists next to the program.
  if (steps.Test(108, [] { return PathExists(ProgramFile(QStringLiteral("HAND-M.CUR"))); })) {
    steps.Run(110, [this] { pointer_.LoadCustomImage(ProgramFile(QStringLiteral("HAND-M.CUR"))); });
  }
  steps.Run(112, [this] { setWindowTitle(kProductName); });
  const std::pair<QLineEdit*, QString> texts[] = {{text1_, QStringLiteral("Text1")},
                                                  {text2_, QStringLiteral("Text2")},
                                                  {text7_, QStringLiteral("Text7")},
                                                  {text8_, QStringLiteral("Text8")}};
  // Labels run 114 to 120 for the four texts, then 122 to 138 for the nine options, which ends at
  // 140 for the folder step.
  int label = 114;
  for (const auto& [box, key] : texts) {
    // A non-empty saved text selects "Change to:" through ConnectGroup; the option reads that
    // follow then put back the saved selection.
    steps.Run(label, [&] { box->setText(ReadSetting(key, QString())); });
    label += 2;
  }
  // The defaults select "Do not change" in every group, as the constructor does.
  const std::tuple<QRadioButton*, QString, bool> options[] = {
      {option2_, QStringLiteral("Option2"), true},    {option1_, QStringLiteral("Option1"), false},
      {option3_, QStringLiteral("Option3"), false},   {option4_, QStringLiteral("Option4"), false},
      {option5_, QStringLiteral("Option5"), true},    {option14_, QStringLiteral("Option14"), true},
      {option15_, QStringLiteral("Option15"), false}, {option16_, QStringLiteral("Option16"), true},
      {option17_, QStringLiteral("Option17"), false}};
  for (const auto& [option, key, selectedByDefault] : options) {
    // Example: if Option3 was saved as true and Option2 as false, Option2 is cleared if it was
    // selected, Option1 stays off and Option3 is selected. If all three were saved as false, the
    // Title group ends with no option selected.
    steps.Run(label, [&] { SetOptionValue(option, ReadBoolSetting(key, selectedByDefault)); });
    label += 2;
  }
  // The default is worked out before the setting is read: without a desktop
  // the box keeps its design text even when a folder was saved.
  steps.Run(
      140, [this] { text13_->setText(ReadSetting(QStringLiteral("Text13"), GetDesktopFolder())); });
  // Cleared last, so that later clicks save the groups again.
  steps.Run(142, [this] { Loading = false; });
}

// This window serves as both the choices and the display; Busy ignores a second click during a
// run, and no refused positions are passed.
void Form2::PushButton1_Click() { RunBatch(Busy, files_, *this, *this, this); }

void Form2::PushButton2_Click() {
  Steps steps(Tag("PushButton2_Click"));
  // The main window is shown before this one is hidden.
  steps.Run(100, [this] { mainWindow_->show(); });
  steps.Run(102, [this] { hide(); });
}

void Form2::PushButton4_Click() {
  Steps steps(Tag("PushButton4_Click"));
  QString chosen;
  steps.Run(100, [&] {
    const QString lastFolderDot = ReadSetting(QStringLiteral("LastFolderDot"), QString());
    // The browse dialog starts at the folder chosen last, or with no start folder if none was
    // saved.
    chosen = BrowseForFolder(this, QStringLiteral("Please select folder:"), lastFolderDot);
  });
  // An empty choice, as from a cancelled dialog, ends the click and saves nothing.
  if (!steps.Test(102, [&] { return !chosen.isEmpty(); })) return;
  bool endsInSeparator = false;
  steps.Run(104, [&] {
    // The folder is saved as chosen, before any separator is added.
    WriteSetting(QStringLiteral("LastFolderDot"), chosen);
    endsInSeparator = chosen.endsWith(QDir::separator());
  });
  // Example: "/data/out" is put in the box as "/data/out/", while a choice already ending in the
  // separator is used as is; either way the box's handler saves it as Text13.
  if (!endsInSeparator)
    steps.Run(106, [&] { text13_->setText(chosen + QDir::separator()); });
  else
    steps.Run(108, [&] { text13_->setText(chosen); });
}

// True only when "Use filename as title" is selected.
bool Form2::UseFileNameAsTitle() const { return option1_->isChecked(); }

// Comments breaks out to the final return, which also covers any value outside the four cases.
const Form2::Group& Form2::GroupOf(Property property) const {
  switch (property) {
    case Property::Title:
      return title_;
    case Property::Subject:
      return subject_;
    case Property::Keywords:
      return keywords_;
    case Property::Comments:
      break;
  }
  return comments_;
}

// False when the group has no option selected, as after a restore that saved every option as
// false.
bool Form2::ChangeTo(Property property) const { return GroupOf(property).changeTo->isChecked(); }

QString Form2::Text(Property property) const { return GroupOf(property).text->text(); }

QString Form2::OutputFolder() const { return text13_->text(); }

void Form2::SetProgressValue(double percent) {
  // Clamps, then truncates: 123.7 shows as 100, -5 as 0 and 42.9 as 42.
  progressBar1_->setValue(static_cast<int>(qBound(0.0, percent, 100.0)));
}

// The text becomes the bar's format, so any %p, %v or %m in it shows as the bar's numbers.
void Form2::SetProgressText(const QString& text) { progressBar1_->setFormat(text); }

void Form2::SetHourglass(bool on) {
  pointer_.Set(on ? PointerState::Hourglass : PointerState::Default);
}

void Form2::closeEvent(QCloseEvent* event) {
  event->accept();
  // Closing this window ends the whole program with exit code 0.
  EndProgram(0);
}

}  // namespace vm
