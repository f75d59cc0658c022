#include "update/PropertyWindow.h"

#include <QCloseEvent>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "gather/BrowseForFolder.h"
#include "gui/Appearance.h"
#include "gui/Layout.h"
#include "gui/OptionGroup.h"
#include "gui/ProgramIcon.h"
#include "shell/Constants.h"
#include "shell/ErrorBox.h"
#include "shell/ErrorTags.h"
#include "shell/Failure.h"
#include "shell/FileTests.h"
#include "shell/Program.h"
#include "shell/Settings.h"
#include "update/BatchRun.h"
#include "update/FrameRateProgress.h"

namespace vm {
namespace {

// Selecting clears the group's other buttons; clearing the selected one leaves
// the group with none, as a stored "False" for every button does.
void SetOptionValue(QRadioButton* option, bool selected) {
  if (selected) {
    option->setChecked(true);
  } else if (option->isChecked()) {
    option->setAutoExclusive(false);
    option->setChecked(false);
    option->setAutoExclusive(true);
  }
}

// Qt's event loop must never see an exception. These handlers only save
// choices, and the store tells the user itself when it cannot.
template <typename Handler>
auto Guarded(Handler handler) {
  return [handler](auto&&... args) { Attempt([&] { handler(args...); }); };
}

// A document property holds any length of text, so the boxes must not cut it
// at the line edit's default of 32767 characters.
constexpr int kLongestPropertyText = std::numeric_limits<int>::max();

}  // namespace

QString GetDesktopFolder() {
  const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  if (desktop.isEmpty()) throw Failure(QStringLiteral("Invalid procedure call or argument"));
  QString folder = QDir::toNativeSeparators(desktop);
  if (!folder.endsWith(QDir::separator())) folder += QDir::separator();
  return folder;
}

const PropertyWindow::OptionRow PropertyWindow::kOptionRows[9] = {
    {&PropertyWindow::titleUseFileName_, "Option1", Property::Title, false, 124},
    {&PropertyWindow::titleDoNotChange_, "Option2", Property::Title, true, 122},
    {&PropertyWindow::titleChangeTo_, "Option3", Property::Title, false, 126},
    {&PropertyWindow::subjectChangeTo_, "Option4", Property::Subject, false, 128},
    {&PropertyWindow::subjectDoNotChange_, "Option5", Property::Subject, true, 130},
    {&PropertyWindow::keywordsDoNotChange_, "Option14", Property::Keywords, true, 132},
    {&PropertyWindow::keywordsChangeTo_, "Option15", Property::Keywords, false, 134},
    {&PropertyWindow::commentsDoNotChange_, "Option16", Property::Comments, true, 136},
    {&PropertyWindow::commentsChangeTo_, "Option17", Property::Comments, false, 138},
};

const PropertyWindow::TextRow PropertyWindow::kTextRows[4] = {
    {&PropertyWindow::titleText_, "Text1", Property::Title},
    {&PropertyWindow::subjectText_, "Text2", Property::Subject},
    {&PropertyWindow::keywordsText_, "Text7", Property::Keywords},
    {&PropertyWindow::commentsText_, "Text8", Property::Comments},
};

PropertyWindow::PropertyWindow(FileSource& files, QWidget* mainWindow)
    : files_(files), mainWindow_(mainWindow) {
  setObjectName(QStringLiteral("Form2"));
  setFont(WindowFont());
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  MakeFixedWindow(this, 9240, 4980);

  QGroupBox* frame1 = AddFrame("Frame1", QStringLiteral("Title"), 120, 120, 4440, 1095);
  titleChangeTo_ = AddOption(frame1, "Option3", QStringLiteral("Change to:"), 240, 240, 1575);
  titleText_ = AddText(frame1, "Text1", QStringLiteral("Title"), 1920, 240, 2295, 345);
  titleDoNotChange_ = AddOption(frame1, "Option2", QStringLiteral("Do not change"), 240, 480, 1575);
  titleUseFileName_ =
      AddOption(frame1, "Option1", QStringLiteral("Use filename as title"), 240, 720, 2415);

  QGroupBox* frame2 = AddFrame("Frame2", QStringLiteral("Subject"), 120, 1260, 4440, 855);
  subjectChangeTo_ = AddOption(frame2, "Option4", QStringLiteral("Change to:"), 240, 240, 1575);
  subjectText_ = AddText(frame2, "Text2", QStringLiteral("Subject"), 1920, 240, 2295, 345);
  subjectDoNotChange_ =
      AddOption(frame2, "Option5", QStringLiteral("Do not change"), 240, 480, 1575);

  QGroupBox* frame7 = AddFrame("Frame7", QStringLiteral("Keywords"), 120, 2160, 4440, 855);
  keywordsChangeTo_ = AddOption(frame7, "Option15", QStringLiteral("Change to:"), 240, 240, 1575);
  keywordsText_ = AddText(frame7, "Text7", QStringLiteral("Keywords"), 1920, 240, 2295, 345);
  keywordsDoNotChange_ =
      AddOption(frame7, "Option14", QStringLiteral("Do not change"), 240, 480, 1575);

  QGroupBox* frame8 = AddFrame("Frame8", QStringLiteral("Comments"), 4680, 120, 4440, 2900);
  commentsChangeTo_ = AddOption(frame8, "Option17", QStringLiteral("Change to:"), 240, 300, 1575);
  commentsText_ = AddText(frame8, "Text8", QStringLiteral("Comments"), 1920, 300, 2295, 2145);
  commentsText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  commentsDoNotChange_ =
      AddOption(frame8, "Option16", QStringLiteral("Do not change"), 240, 2520, 1575);

  QGroupBox* frame9 =
      AddFrame("Frame9", QStringLiteral("Save Results To This Folder"), 120, 3060, 9000, 810);
  outputFolderText_ =
      AddText(frame9, "Text13", QStringLiteral("Output folder"), 240, 300, 7800, 345);
  browseOutputFolderButton_ =
      AddButton(frame9, "PushButton4", QStringLiteral("..."), 8160, 300, 600, 345);

  progressBar_ = new QProgressBar(this);
  progressBar_->setObjectName(QStringLiteral("ProgressBar1"));
  progressBar_->setAccessibleName(QStringLiteral("Progress"));
  progressBar_->setRange(0, 100);
  progressBar_->setValue(0);
  progressBar_->setTextVisible(true);
  progressBar_->setAlignment(Qt::AlignCenter);
  progressBar_->setFormat(QStringLiteral("Progress Bar"));
  Place(progressBar_, 120, 4000, 9000, 405);
  progress_ = new FrameRateProgress(progressBar_);

  backButton_ = AddButton(this, "PushButton2", QStringLiteral("< Back"), 120, 4530, 4440, 405);
  startButton_ = AddButton(this, "PushButton1", QStringLiteral("Start Changing Properties"), 4680,
                           4530, 4440, 405);

  // The design selects "Do not change" in every group; its texts are replaced
  // by the saved ones when the window loads.
  for (const OptionRow& row : kOptionRows) {
    if (row.selectedByDefault) (this->*row.member)->setChecked(true);
  }
  for (const TextRow& row : kTextRows) (this->*row.member)->setText(QLatin1String(row.name));

  title_.changeTo = titleChangeTo_;
  subject_.changeTo = subjectChangeTo_;
  keywords_.changeTo = keywordsChangeTo_;
  comments_.changeTo = commentsChangeTo_;
  for (const OptionRow& row : kOptionRows) {
    GroupOf(row.group).options.emplace_back(this->*row.member, QLatin1String(row.name));
  }
  for (const TextRow& row : kTextRows) {
    GroupOf(row.group).text = this->*row.member;
    ConnectGroup(GroupOf(row.group), QLatin1String(row.name));
  }
  connect(outputFolderText_, &QLineEdit::textChanged, this,
          Guarded([](const QString& text) { WriteSetting(QStringLiteral("Text13"), text); }));

  // Focus order: the Title box first, the output folder and its button last.
  const QList<QWidget*> order = {titleText_,          subjectText_,      titleUseFileName_,
                                 titleDoNotChange_,   titleChangeTo_,    subjectChangeTo_,
                                 subjectDoNotChange_, keywordsText_,     keywordsDoNotChange_,
                                 keywordsChangeTo_,   commentsText_,     commentsDoNotChange_,
                                 commentsChangeTo_,   progressBar_,      backButton_,
                                 startButton_,        outputFolderText_, browseOutputFolderButton_};
  for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
  titleText_->setFocus();  // the window opens in the Title box
  KeepTabStopOnSelectedOption({titleUseFileName_, titleDoNotChange_, titleChangeTo_});
  KeepTabStopOnSelectedOption({subjectChangeTo_, subjectDoNotChange_});
  KeepTabStopOnSelectedOption({keywordsDoNotChange_, keywordsChangeTo_});
  KeepTabStopOnSelectedOption({commentsDoNotChange_, commentsChangeTo_});

  connect(startButton_, &QPushButton::clicked, this, &PropertyWindow::onStartClicked);
  connect(backButton_, &QPushButton::clicked, this, &PropertyWindow::onBackClicked);
  connect(browseOutputFolderButton_, &QPushButton::clicked, this,
          &PropertyWindow::onBrowseOutputFolderClicked);

  InstallWindowLook(this, pointer_);
}

QGroupBox* PropertyWindow::AddFrame(const char* name, const QString& caption, int left, int top,
                                    int width, int height) {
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

QRadioButton* PropertyWindow::AddOption(QWidget* frame, const char* name, const QString& caption,
                                        int left, int top, int width) {
  auto* option = new QRadioButton(caption, frame);
  option->setFont(WindowFont());  // the frame's style sheet would otherwise reset it
  option->setObjectName(QLatin1String(name));
  Place(option, left, top, width, 255);
  return option;
}

QLineEdit* PropertyWindow::AddText(QWidget* frame, const char* name, const QString& accessibleName,
                                   int left, int top, int width, int height) {
  auto* text = new QLineEdit(frame);
  text->setFont(WindowFont());
  text->setObjectName(QLatin1String(name));
  text->setAccessibleName(accessibleName);
  Place(text, left, top, width, height);
  return text;
}

QPushButton* PropertyWindow::AddButton(QWidget* parent, const char* name, const QString& caption,
                                       int left, int top, int width, int height) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QLatin1String(name));
  button->setFont(ButtonFont());
  button->setAutoDefault(true);  // Enter presses the button that has the focus
  Place(button, left, top, width, height);
  return button;
}

void PropertyWindow::ConnectGroup(Group& group, const QString& textKey) {
  for (auto& [option, key] : group.options) {
    connect(option, &QRadioButton::toggled, this, Guarded([this, &group](bool selected) {
              if (selected && !loading_) WriteGroup(group);
            }));
  }
  group.text->setMaxLength(kLongestPropertyText);
  // Typing selects "Change to:" (saving the group as a click would), then the
  // text itself is saved; this also runs when the program sets the text.
  connect(group.text, &QLineEdit::textChanged, this,
          Guarded([&group, textKey](const QString& text) {
            if (!text.isEmpty()) group.changeTo->setChecked(true);
            WriteSetting(textKey, text);
          }));
}

void PropertyWindow::WriteGroup(const Group& group) {
  for (const auto& [option, key] : group.options) WriteBoolSetting(key, option->isChecked());
}

void PropertyWindow::load() {
  Steps steps(ErrorTag::kPropertyWindowLoad);
  steps.Run(100, [this] { loading_ = true; });
  steps.Run(102, [this] { ApplyFaceColours(this); });
  steps.Run(104, [this] { setWindowIcon(ProgramIcon()); });
  if (steps.Test(108, [] { return PathExists(ProgramFile(QStringLiteral("HAND-M.CUR"))); })) {
    steps.Run(110, [this] { pointer_.LoadCustomImage(ProgramFile(QStringLiteral("HAND-M.CUR"))); });
  }
  steps.Run(112, [this] { setWindowTitle(kProductName); });
  int label = 114;
  for (const TextRow& row : kTextRows) {
    QLineEdit* box = this->*row.member;
    const QString key = QLatin1String(row.name);
    steps.Run(label, [&] { box->setText(ReadSetting(key, QString())); });
    label += 2;
  }
  std::vector<OptionRow> loadOrder(std::begin(kOptionRows), std::end(kOptionRows));
  std::ranges::sort(loadOrder, {}, &OptionRow::loadLabel);
  for (const OptionRow& row : loadOrder) {
    QRadioButton* option = this->*row.member;
    const QString key = QLatin1String(row.name);
    steps.Run(row.loadLabel,
              [&] { SetOptionValue(option, ReadBoolSetting(key, row.selectedByDefault)); });
  }
  // The default is worked out before the setting is read: without a desktop
  // the box keeps its design text even when a folder was saved.
  steps.Run(140, [this] {
    outputFolderText_->setText(ReadSetting(QStringLiteral("Text13"), GetDesktopFolder()));
  });
  steps.Run(142, [this] { loading_ = false; });
}

void PropertyWindow::onStartClicked() { RunBatch(runInProgress_, files_, *this, *this, this); }

void PropertyWindow::onBackClicked() {
  Steps steps(ErrorTag::kBack);
  steps.Run(100, [this] { mainWindow_->show(); });
  steps.Run(102, [this] { hide(); });
}

void PropertyWindow::onBrowseOutputFolderClicked() {
  Steps steps(ErrorTag::kBrowseOutputFolder);
  QString chosen;
  steps.Run(100, [&] {
    const QString lastFolderDot = ReadSetting(QStringLiteral("LastFolderDot"), QString());
    chosen = BrowseForFolder(this, QStringLiteral("Please select folder:"), lastFolderDot);
  });
  if (!steps.Test(102, [&] { return !chosen.isEmpty(); })) return;
  bool endsInSeparator = false;
  steps.Run(104, [&] {
    WriteSetting(QStringLiteral("LastFolderDot"), chosen);
    endsInSeparator = chosen.endsWith(QDir::separator());
  });
  if (!endsInSeparator)
    steps.Run(106, [&] { outputFolderText_->setText(chosen + QDir::separator()); });
  else
    steps.Run(108, [&] { outputFolderText_->setText(chosen); });
}

bool PropertyWindow::UseFileNameAsTitle() const { return titleUseFileName_->isChecked(); }

const PropertyWindow::Group& PropertyWindow::GroupOf(Property property) const {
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

PropertyWindow::Group& PropertyWindow::GroupOf(Property property) {
  return const_cast<Group&>(std::as_const(*this).GroupOf(property));
}

bool PropertyWindow::ChangeTo(Property property) const {
  return GroupOf(property).changeTo->isChecked();
}

QString PropertyWindow::Text(Property property) const { return GroupOf(property).text->text(); }

QString PropertyWindow::OutputFolder() const { return outputFolderText_->text(); }

void PropertyWindow::SetProgressValue(double percent) {
  progress_->SetValue(static_cast<int>(qBound(0.0, percent, 100.0)));
}

void PropertyWindow::SetProgressText(const QString& text) { progress_->SetText(text); }

void PropertyWindow::SetHourglass(bool on) {
  pointer_.Set(on ? PointerState::Hourglass : PointerState::Default);
}

void PropertyWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  EndProgram(0);
}

}  // namespace vm
