#pragma once
// The main window: the file list and the commands that fill it, explain it and
// go on to the property window.
#include <QWidget>
#include <memory>

#include "app/FileList.h"
#include "gui/Pointer.h"

class QCheckBox;
class QTreeView;

namespace vm {

class PropertyWindow;

class MainWindow : public QWidget {
  Q_OBJECT
 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  // The start-up sequence. False when the program must end (no office).
  bool runStartUp();

  FileList& files() { return files_; }
  QTreeView* fileListView() const { return fileListView_; }
  WindowPointer& pointer() { return pointer_; }
  // While a folder scan shows the hourglass, the list refuses removal and clearing.
  bool IsBusy() const { return pointer_.IsHourglass(); }
  PropertyWindow* propertyWindow() const { return propertyWindow_.get(); }
  // "All document kinds": what Add Calc File(s) and the folder command take.
  QCheckBox* kindChoice() const { return kindChoice_; }

  void onAddFilesClicked();     // Add Calc File(s)
  void onNextClicked();         // Next
  void onHelpClicked();         // Help
  void onAddFolderClicked();    // Add All Calc File(s) In Folder
  void onClearListClicked();    // Clear List
  void onLoadSamplesClicked();  // Load Sample/Example Files
  void onUndoLastRunTriggered();  // Undo Last Run (the list's menu, Ctrl+Z)
  void onListKeyDown(int key);
  void onListDoubleClicked();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildFileList();
  void BuildButtons();
  void BuildUndoAction();
  void BuildKindChoice();
  void FitListFootToKindChoice();
  void RemoveSelectedFile();
  int SelectedPosition() const;  // 1-based, 0 when none

  FileList files_;
  QTreeView* fileListView_ = nullptr;
  QCheckBox* kindChoice_ = nullptr;
  WindowPointer pointer_{this};
  std::unique_ptr<PropertyWindow> propertyWindow_;
  bool nextRunning_ = false;
};

}  // namespace vm
