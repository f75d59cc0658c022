#pragma once
// The property window: what to do with Title, Subject, Keywords and Comments,
// where to save the results, and the run's progress.
#include <QWidget>
#include <map>

#include "gui/Layout.h"
#include "gui/Pointer.h"
#include "shell/SettingsKeys.h"
#include "update/FileSource.h"
#include "table/ImportTable.h"
#include "update/PropertyChoices.h"

class QGroupBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace vm {

class FrameRateProgress;
class MorePropertiesWindow;
namespace preview {
class PreviewWindow;
struct Choices;
}  // namespace preview

class PropertyWindow : public QWidget, public PropertyChoices, public ProgressDisplay {
  Q_OBJECT
 public:
  // mainWindow is shown again by "< Back".
  PropertyWindow(FileSource& files, QWidget* mainWindow);

  // Restores the saved choices; runs once, before the window is first shown.
  void load();

  void onStartClicked();               // Start Changing Properties
  void onBackClicked();                // < Back
  void onBrowseOutputFolderClicked();  // ... (output folder)
  void onUndoLastRunClicked();         // Undo Last Run
  void onPreviewClicked();             // Preview…
  void onMorePropertiesClicked();      // More Properties…

  MorePropertiesWindow* morePropertiesWindow() const;
  // A value typed into the preview for one file; it wins over the choices
  // for that file until the program ends.
  void SetOwnValue(const QString& source, Property property, const QString& text);
  // An edited table's values become the listed files' own (rows of files
  // not listed are passed over, with a box saying how many); the preview
  // shows them again.
  void TakeImportedTable(const table::ImportTable& table);

  preview::PreviewWindow* previewWindow() const { return preview_; }

  // PropertyChoices
  bool UseFileNameAsTitle() const override;
  bool ChangeTo(Property property) const override;
  QString Text(Property property) const override;
  QString OutputFolder() const override;
  bool TextsAreFormats() const override;
  plan::Edits MoreEdits() const override;
  // ProgressDisplay
  void SetProgressValue(double percent) override;
  void SetProgressText(const QString& text) override;
  void SetHourglass(bool on) override;

  WindowPointer& pointer() { return pointer_; }
  FileSource& files() { return files_; }

  // Every control the window's tables make, as they place it: its
  // objectName, the objectName of what holds it, and its caption (a frame's
  // title or a button's text; empty for the others).
  struct PlacedControl {
    QString name;
    QString container;
    QString caption;
  };
  static QList<PlacedControl> PlacedControls();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // What holds a control: a frame, or the window itself. The four property
  // frames come first, in the order of Property.
  enum class Container {
    TitleFrame,
    SubjectFrame,
    KeywordsFrame,
    CommentsFrame,
    OutputFolderFrame,
    Window
  };
  // What an option button of a property's frame chooses.
  enum class Choice { UseFileName, DoNotChange, ChangeTo };

  // One row per control. The objectNames are the control names of the first
  // release (a skin may address a control by them); the settings keys are in
  // shell/SettingsKeys.h. tabIndex is the control's place in the focus order.
  struct FrameRow {
    const char* objectName;
    const char* caption;
    TwipsRect at;
  };
  struct OptionRow {
    QRadioButton* PropertyWindow::*member;
    const char* objectName;
    const char* caption;
    SettingsKey::Flag setting;
    Container in;
    Choice choice;
    TwipsRect at;
    int tabIndex;
    int loadLabel;  // the loading step that restores it
  };
  struct TextRow {
    QLineEdit* PropertyWindow::*member;
    const char* objectName;
    QLatin1String settingKey;
    const char* accessibleName;
    Container in;
    TwipsRect at;
    int tabIndex;
  };
  struct ButtonRow {
    QPushButton* PropertyWindow::*member;
    void (PropertyWindow::*onClicked)();
    const char* objectName;
    const char* caption;
    Container in;
    TwipsRect at;
    int tabIndex;
  };
  struct ProgressBarRow {
    const char* objectName;
    const char* accessibleName;
    TwipsRect at;
    int tabIndex;
  };
  static const char* const kWindowName;
  static const FrameRow kFrameRows[5];        // in the order of Container
  static const OptionRow kOptionRows[9];      // in each frame, in the order its buttons are saved
  static const TextRow kPropertyTextRows[4];  // in the order they are restored
  static const TextRow kOutputFolderRow;
  static const ButtonRow kButtonRows[6];
  static const ProgressBarRow kProgressBarRow;

  // The constructor's parts, in order.
  void BuildFrames();
  void BuildOptions();
  void BuildTexts();
  void BuildProgressBar();
  void BuildButtons();
  void ShowFirstChoices();
  void ConnectSaving();
  void SetFocusOrder();

  static Container FrameOf(Property property) { return static_cast<Container>(property); }
  QWidget* ContainerWidget(Container in);
  QRadioButton* OptionIn(Container frame, Choice choice) const;
  QLineEdit* TextIn(Container frame) const;
  void WriteGroup(Container frame);
  void OpenPreview();
  void StartFromPreview(const preview::Choices& shown);

  FileSource& files_;
  QWidget* mainWindow_;
  WindowPointer pointer_{this};
  bool runInProgress_ = false;
  bool loading_ = false;  // restoring the saved choices, which need no saving again

  QGroupBox* frames_[5] = {};  // in the order of Container
  QRadioButton *titleUseFileName_, *titleDoNotChange_, *titleChangeTo_, *subjectChangeTo_,
      *subjectDoNotChange_;
  QRadioButton *keywordsDoNotChange_, *keywordsChangeTo_, *commentsDoNotChange_, *commentsChangeTo_;
  QLineEdit *titleText_, *subjectText_, *keywordsText_, *commentsText_, *outputFolderText_;
  QProgressBar* progressBar_;
  FrameRateProgress* progress_;  // shows on progressBar_, a frame at a time
  QPushButton *startButton_, *backButton_, *browseOutputFolderButton_, *undoButton_,
      *previewButton_, *moreButton_;
  preview::PreviewWindow* preview_ = nullptr;
  // Made at first need, hidden until "More Properties…".
  mutable MorePropertiesWindow* more_ = nullptr;
  bool morePlaced_ = false;  // centred at its first showing
  std::map<QString, plan::OwnValues> own_;  // by source path
  std::map<QString, std::map<QString, QString>> ownCustom_;  // by source path
  std::uint64_t previewedRevision_ = 0;  // the list the preview shows
};

// The user's desktop folder followed by a separator: the output folder when
// none was saved. Fails when the desktop cannot be found.
QString DesktopFolderPath();

}  // namespace vm
