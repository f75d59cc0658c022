#pragma once
// The main window: the file list and the commands that fill it, explain it and
// go on to the property window.
#include <QWidget>
#include <memory>

#include "app/FileList.h"
#include "gui/Pointer.h"

class QPushButton;
class QTreeView;

namespace vm {

class Form2;

class Form1 : public QWidget {
  Q_OBJECT
 public:
  explicit Form1(QWidget* parent = nullptr);
  ~Form1() override;

  // The start-up sequence. False when the program must end (no office).
  bool Form_Load();

  FileList& files() { return files_; }
  QTreeView* ListView1() const { return listView1_; }
  WindowPointer& pointer() { return pointer_; }
  // While a folder scan shows the hourglass, the list refuses removal and clearing.
  bool IsBusy() const { return pointer_.IsHourglass(); }
  Form2* form2() const { return form2_.get(); }

  void PushButton1_Click();  // Add Calc File(s)
  void PushButton2_Click();  // Next
  void PushButton3_Click();  // Help
  void PushButton4_Click();  // Add All Calc File(s) In Folder
  void PushButton8_Click();  // Clear List
  void PushButton9_Click();  // Load Sample/Example Files
  void ListView1_KeyDown(int key);
  void ListView1_DblClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QPushButton* AddButton(const char* name, const QString& caption, int left, int top, int width);
  void RemoveSelectedFile();
  int SelectedPosition() const;  // 1-based, 0 when none

  FileList files_;
  QTreeView* listView1_ = nullptr;
  WindowPointer pointer_{this};
  std::unique_ptr<Form2> form2_;
  bool nextRunning_ = false;
};

}  // namespace vm
