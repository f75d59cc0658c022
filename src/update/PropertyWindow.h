#pragma once
// The property window: what to do with Title, Subject, Keywords and Comments,
// where to save the results, and the run's progress.
#include <QWidget>

#include "gui/Pointer.h"
#include "update/FileSource.h"
#include "update/PropertyChoices.h"

class QGroupBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace vm {

class FrameRateProgress;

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

  // PropertyChoices
  bool UseFileNameAsTitle() const override;
  bool ChangeTo(Property property) const override;
  QString Text(Property property) const override;
  QString OutputFolder() const override;
  // ProgressDisplay
  void SetProgressValue(double percent) override;
  void SetProgressText(const QString& text) override;
  void SetHourglass(bool on) override;

  WindowPointer& pointer() { return pointer_; }
  FileSource& files() { return files_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // One option button or property text box: its member, its name (the
  // objectName, which is also its settings key) and the group it belongs to.
  struct OptionRow {
    QRadioButton* PropertyWindow::*member;
    const char* name;
    Property group;
    bool selectedByDefault;
    int loadLabel;  // the step that restores it
  };
  struct TextRow {
    QLineEdit* PropertyWindow::*member;
    const char* name;
    Property group;
  };
  // In the order each group saves its buttons.
  static const OptionRow kOptionRows[9];
  static const TextRow kTextRows[4];

  struct Group {
    QRadioButton* changeTo;
    QLineEdit* text;
    std::vector<std::pair<QRadioButton*, QString>> options;  // in the order they are saved
  };

  QGroupBox* AddFrame(const char* name, const QString& caption, int left, int top, int width,
                      int height);
  QRadioButton* AddOption(QWidget* frame, const char* name, const QString& caption, int left,
                          int top, int width);
  QLineEdit* AddText(QWidget* frame, const char* name, const QString& accessibleName, int left,
                     int top, int width, int height);
  QPushButton* AddButton(QWidget* parent, const char* name, const QString& caption, int left,
                         int top, int width, int height);
  void ConnectGroup(Group& group, const QString& textKey);
  Group& GroupOf(Property property);
  void WriteGroup(const Group& group);
  const Group& GroupOf(Property property) const;

  FileSource& files_;
  QWidget* mainWindow_;
  WindowPointer pointer_{this};
  bool runInProgress_ = false;
  bool loading_ = false;  // restoring the saved choices, which need no saving again

  Group title_{}, subject_{}, keywords_{}, comments_{};
  QRadioButton *titleUseFileName_, *titleDoNotChange_, *titleChangeTo_, *subjectChangeTo_,
      *subjectDoNotChange_;
  QRadioButton *keywordsDoNotChange_, *keywordsChangeTo_, *commentsDoNotChange_, *commentsChangeTo_;
  QLineEdit *titleText_, *subjectText_, *keywordsText_, *commentsText_, *outputFolderText_;
  QProgressBar* progressBar_;
  FrameRateProgress* progress_;  // shows on progressBar_, a frame at a time
  QPushButton *startButton_, *backButton_, *browseOutputFolderButton_;
};

// The user's desktop folder followed by a separator; fails when the desktop
// cannot be found.
QString GetDesktopFolder();

}  // namespace vm
