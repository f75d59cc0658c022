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

#include "engines/EngineChoice.h"
#include "gather/BrowseForFolder.h"
#include "gui/Appearance.h"
#include "gui/Layout.h"
#include "gui/OptionGroup.h"
#include "gui/ProgramIcon.h"
#include "shell/AppTitle.h"
#include "shell/Constants.h"
#include "shell/ErrorBox.h"
#include "shell/ErrorTags.h"
#include "shell/Failure.h"
#include "shell/FileTests.h"
#include "shell/Program.h"
#include "shell/Settings.h"
#include "shell/Texts.h"
#include "update/BatchRun.h"
#include "update/FrameRateProgress.h"
#include "update/MorePropertiesWindow.h"
#include "update/PreviewWindow.h"
#include "update/UndoLastRun.h"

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

QString DesktopFolderPath() {
  const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  if (desktop.isEmpty()) throw Failure(Text::kInvalidArgument);
  QString folder = QDir::toNativeSeparators(desktop);
  if (!folder.endsWith(QDir::separator())) folder += QDir::separator();
  return folder;
}

PropertyWindow::PropertyWindow(FileSource& files, QWidget* mainWindow)
    : files_(files), mainWindow_(mainWindow) {
  // The first release's window was 4980 twips high; the two rows of this
  // program's own buttons add 1020.
  SetUpDesignedWindow(this, kWindowName, 9240, 6000);
  BuildFrames();
  BuildOptions();
  BuildTexts();
  BuildProgressBar();
  BuildButtons();
  ShowFirstChoices();
  ConnectSaving();
  SetFocusOrder();
  for (QGroupBox* frame : frames_) OrderControlsAsRead(frame);
  InstallWindowLook(this, pointer_);
}

QWidget* PropertyWindow::ContainerWidget(Container in) {
  if (in == Container::Window) return this;
  return frames_[static_cast<int>(in)];
}

void PropertyWindow::BuildFrames() {
  for (int i = 0; i < std::ssize(kFrameRows); ++i) {
    const FrameRow& row = kFrameRows[i];
    auto* frame = new QGroupBox(QString::fromUtf8(row.caption), this);
    frame->setObjectName(QLatin1String(row.objectName));
    // The caption sits on the frame's top line, so the first row of a frame
    // lies inside it as designed.
    frame->setStyleSheet(QStringLiteral(
        "QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 7px; }"
        "QGroupBox::title { subcontrol-origin: margin; left: 6px; padding: 0 2px; }"));
    Place(frame, row.at);
    frames_[i] = frame;
  }
}

void PropertyWindow::BuildOptions() {
  for (const OptionRow& row : kOptionRows) {
    auto* option = new QRadioButton(QString::fromUtf8(row.caption), ContainerWidget(row.in));
    option->setFont(WindowFont());  // the frame's style sheet would otherwise reset it
    option->setObjectName(QLatin1String(row.objectName));
    Place(option, row.at);
    this->*row.member = option;
  }
}

void PropertyWindow::BuildTexts() {
  auto build = [this](const TextRow& row) {
    auto* text = new QLineEdit(ContainerWidget(row.in));
    text->setFont(WindowFont());
    text->setObjectName(QLatin1String(row.objectName));
    text->setAccessibleName(QString::fromUtf8(row.accessibleName));
    Place(text, row.at);
    this->*row.member = text;
    return text;
  };
  for (const TextRow& row : kPropertyTextRows) build(row)->setMaxLength(kLongestPropertyText);
  build(kOutputFolderRow);
  // The tall Comments box is one line all the same; it starts at its top.
  commentsText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void PropertyWindow::BuildProgressBar() {
  progressBar_ = new QProgressBar(this);
  progressBar_->setObjectName(QLatin1String(kProgressBarRow.objectName));
  progressBar_->setAccessibleName(QString::fromUtf8(kProgressBarRow.accessibleName));
  progressBar_->setRange(0, 100);
  progressBar_->setValue(0);
  progressBar_->setTextVisible(true);
  progressBar_->setAlignment(Qt::AlignCenter);
  progressBar_->setFormat(Text::kProgressBarIdle);
  Place(progressBar_, kProgressBarRow.at);
  progress_ = new FrameRateProgress(progressBar_);
}

void PropertyWindow::BuildButtons() {
  for (const ButtonRow& row : kButtonRows) {
    QPushButton* button =
        AddPushButton(ContainerWidget(row.in), row.objectName, row.caption, row.at);
    connect(button, &QPushButton::clicked, this, row.onClicked);
    this->*row.member = button;
  }
}

// At first every group says "Do not change" and each property box shows its
// own name; loading replaces them with the saved choices.
void PropertyWindow::ShowFirstChoices() {
  for (const OptionRow& row : kOptionRows) {
    if (row.setting.byDefault) (this->*row.member)->setChecked(true);
  }
  for (const TextRow& row : kPropertyTextRows)
    (this->*row.member)->setText(QLatin1String(row.objectName));
}

void PropertyWindow::ConnectSaving() {
  for (const OptionRow& row : kOptionRows) {
    connect(this->*row.member, &QRadioButton::toggled, this,
            Guarded([this, frame = row.in](bool selected) {
              if (selected && !loading_) WriteGroup(frame);
            }));
  }
  for (const TextRow& row : kPropertyTextRows) {
    QRadioButton* changeTo = OptionIn(row.in, Choice::ChangeTo);
    // Typing selects "Change to:" (saving the group as a click would), then
    // the text itself is saved; this also runs when the program sets the text.
    connect(this->*row.member, &QLineEdit::textChanged, this,
            Guarded([changeTo, key = QString(row.settingKey)](const QString& text) {
              if (!text.isEmpty()) changeTo->setChecked(true);
              WriteSetting(key, text);
            }));
  }
  connect(outputFolderText_, &QLineEdit::textChanged, this,
          Guarded([](const QString& text) { WriteSetting(kOutputFolderRow.settingKey, text); }));
}

// Focus order: the Title box first, the output folder and its button last; of
// each option group only the selected option is a stop.
void PropertyWindow::SetFocusOrder() {
  std::vector<std::pair<int, QWidget*>> stops;
  for (const OptionRow& row : kOptionRows) stops.emplace_back(row.tabIndex, this->*row.member);
  for (const TextRow& row : kPropertyTextRows) stops.emplace_back(row.tabIndex, this->*row.member);
  stops.emplace_back(kOutputFolderRow.tabIndex, outputFolderText_);
  for (const ButtonRow& row : kButtonRows) stops.emplace_back(row.tabIndex, this->*row.member);
  stops.emplace_back(kProgressBarRow.tabIndex, progressBar_);
  std::ranges::sort(stops, {}, &std::pair<int, QWidget*>::first);
  for (std::size_t i = 1; i < stops.size(); ++i) setTabOrder(stops[i - 1].second, stops[i].second);
  titleText_->setFocus();  // the window opens in the Title box

  for (const Container frame : {Container::TitleFrame, Container::SubjectFrame,
                                Container::KeywordsFrame, Container::CommentsFrame}) {
    QList<QRadioButton*> group;
    for (const OptionRow& row : kOptionRows)
      if (row.in == frame) group.append(this->*row.member);
    KeepTabStopOnSelectedOption(group);
  }
}

QRadioButton* PropertyWindow::OptionIn(Container frame, Choice choice) const {
  for (const OptionRow& row : kOptionRows)
    if (row.in == frame && row.choice == choice) return this->*row.member;
  return nullptr;
}

QLineEdit* PropertyWindow::TextIn(Container frame) const {
  for (const TextRow& row : kPropertyTextRows)
    if (row.in == frame) return this->*row.member;
  return nullptr;
}

void PropertyWindow::WriteGroup(Container frame) {
  for (const OptionRow& row : kOptionRows)
    if (row.in == frame) WriteBoolSetting(row.setting.key, (this->*row.member)->isChecked());
}

void PropertyWindow::load() {
  Steps steps(ErrorTag::kPropertyWindowLoad);
  steps.Run(100, [this] { loading_ = true; });
  steps.Run(102, [this] { ApplyFaceColours(this); });
  steps.Run(104, [this] { setWindowIcon(ProgramIcon()); });
  if (steps.Test(108, [] { return PathExists(ProgramFile(kHandPointerFile)); })) {
    steps.Run(110, [this] { pointer_.LoadCustomImage(ProgramFile(kHandPointerFile)); });
  }
  steps.Run(112, [this] { setWindowTitle(kProductName); });
  int label = 114;
  for (const TextRow& row : kPropertyTextRows) {
    QLineEdit* box = this->*row.member;
    const QString key = row.settingKey;
    steps.Run(label, [&] { box->setText(ReadSetting(key, QString())); });
    label += 2;
  }
  std::vector<OptionRow> loadOrder(std::begin(kOptionRows), std::end(kOptionRows));
  std::ranges::sort(loadOrder, {}, &OptionRow::loadLabel);
  for (const OptionRow& row : loadOrder) {
    QRadioButton* option = this->*row.member;
    steps.Run(row.loadLabel, [&] {
      SetOptionValue(option, ReadBoolSetting(row.setting.key, row.setting.byDefault));
    });
  }
  // The default is worked out before the setting is read: without a desktop
  // the box keeps its first text even when a folder was saved.
  steps.Run(140, [this] {
    outputFolderText_->setText(ReadSetting(kOutputFolderRow.settingKey, DesktopFolderPath()));
  });
  steps.Run(142, [this] { loading_ = false; });
}

void PropertyWindow::onStartClicked() { RunBatch(runInProgress_, files_, *this, *this, this); }

void PropertyWindow::onPreviewClicked() {
  Steps steps(ErrorTag::kPreview);
  steps.Run(100, [this] { OpenPreview(); });
}

namespace {
// Values are read by the built-in engine alone: previewing never starts an
// office. Whether the run would send a file to one depends on the choice.
bool RunMayUseOffice() { return engines::ChosenEngineKind() != engine::EngineKind::Builtin; }
}  // namespace

void PropertyWindow::OpenPreview() {
  if (!preview_) {
    preview_ = new preview::PreviewWindow(
        this, [this](const preview::Choices& shown) { StartFromPreview(shown); });
    preview_->SetOwnValueTaker([this](const QString& source, Property property,
                                      const QString& text) { SetOwnValue(source, property, text); });
    preview_->SetImportTaker([this](const table::ImportTable& table) { TakeImportedTable(table); });
  }
  const preview::Choices choices = preview::SnapshotOf(*this, RunMayUseOffice());
  previewedRevision_ = files_.Revision();
  preview_->Show(files_, choices,
                 [] { return engines::MakeEngine(engine::EngineKind::Builtin, engines::ChosenKinds()); });
}

// The run starts only with the list and the choices the table was made from.
void PropertyWindow::StartFromPreview(const preview::Choices& shown) {
  if (preview::SnapshotOf(*this, RunMayUseOffice()) != shown ||
      files_.Revision() != previewedRevision_) {
    ShowMessageBox(preview_, Text::kPreviewOutdated);
    OpenPreview();
    return;
  }
  // The table showed the refusals already: the run passes over those files
  // instead of a box for each failing step.
  const QSet<int> refused = preview_->model().RefusedPositions();
  preview_->hide();
  RunBatch(runInProgress_, files_, *this, *this, this, refused);
}

void PropertyWindow::onUndoLastRunClicked() {
  Steps steps(ErrorTag::kUndoLastRun);
  if (runInProgress_) return;  // a run in progress is not taken back under its feet
  steps.Run(100, [this] { UndoLastRun(this); });
}

void PropertyWindow::onBackClicked() {
  Steps steps(ErrorTag::kBack);
  steps.Run(100, [this] { mainWindow_->show(); });
  steps.Run(102, [this] { hide(); });
}

void PropertyWindow::onBrowseOutputFolderClicked() {
  Steps steps(ErrorTag::kBrowseOutputFolder);
  QString chosen;
  steps.Run(100, [&] {
    const QString lastFolder = ReadSetting(SettingsKey::kLastFolderDot, QString());
    chosen = BrowseForFolder(this, Text::kSelectFolder, lastFolder);
  });
  if (!steps.Test(102, [&] { return !chosen.isEmpty(); })) return;
  bool endsInSeparator = false;
  steps.Run(104, [&] {
    WriteSetting(SettingsKey::kLastFolderDot, chosen);
    endsInSeparator = chosen.endsWith(QDir::separator());
  });
  if (!endsInSeparator)
    steps.Run(106, [&] { outputFolderText_->setText(chosen + QDir::separator()); });
  else
    steps.Run(108, [&] { outputFolderText_->setText(chosen); });
}

bool PropertyWindow::UseFileNameAsTitle() const { return titleUseFileName_->isChecked(); }

bool PropertyWindow::ChangeTo(Property property) const {
  return OptionIn(FrameOf(property), Choice::ChangeTo)->isChecked();
}

QString PropertyWindow::Text(Property property) const { return TextIn(FrameOf(property))->text(); }

QString PropertyWindow::OutputFolder() const { return outputFolderText_->text(); }

// Built when first asked for (it restores its saved choices then), so that a
// window that never shows it reads nothing more.
MorePropertiesWindow* PropertyWindow::morePropertiesWindow() const {
  if (!more_) more_ = new MorePropertiesWindow(const_cast<PropertyWindow*>(this));
  return more_;
}

void PropertyWindow::onMorePropertiesClicked() {
  MorePropertiesWindow* more = morePropertiesWindow();
  // Centred on the screen the first time, not in its corner.
  if (!morePlaced_) {
    morePlaced_ = true;
    CentreOnScreen(more);
  }
  more->show();
  more->raise();
  more->activateWindow();
}

bool PropertyWindow::TextsAreFormats() const {
  return morePropertiesWindow()->TextsFromFile();
}

plan::Edits PropertyWindow::MoreEdits() const {
  plan::Edits edits = morePropertiesWindow()->Edits();
  edits.own = own_;
  edits.ownCustom = ownCustom_;
  return edits;
}

void PropertyWindow::TakeImportedTable(const table::ImportTable& table) {
  QSet<QString> listed;
  for (int position = 1; position <= files_.FileCount(); ++position)
    listed.insert(files_.FileAt(position));
  int unlisted = 0;
  for (const QString& path : table.paths) {
    if (!listed.contains(path)) {
      ++unlisted;
      continue;
    }
    const plan::Edits& edits = table.edits.value(path);
    for (const Property property : engine::kSettableProperties)
      if (const auto& text = plan::RuleFor(edits, property).text) own_[path][property] = *text;
    for (const auto& [name, cell] : edits.customCells) ownCustom_[path][name] = cell;
  }
  if (unlisted > 0) ShowMessageBox(preview_, Text::kImportUnlisted.arg(unlisted));
  OpenPreview();
}

void PropertyWindow::SetOwnValue(const QString& source, Property property, const QString& text) {
  own_[source][property] = text;
}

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
