#pragma once
// The preview window: a table of what the run would do to each listed file,
// read in the background, to sort, filter by status and copy; "Start" runs
// exactly what it shows.
#include <QWidget>
#include <functional>

#include "table/ImportTable.h"
#include "update/PreviewModel.h"

class QComboBox;
class QProgressBar;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;

namespace vm::preview {

class PreviewWindow final : public QWidget {
  Q_OBJECT
 public:
  // start is called by "Start" with the choices the table was made with.
  PreviewWindow(QWidget* owner, std::function<void(const Choices&)> start);

  // Shows a row for each file and starts planning and reading them.
  void Show(const FileSource& files, const Choices& choices,
            std::function<std::unique_ptr<engine::Engine>()> makeReader);

  PreviewModel& model() { return model_; }
  QTableView* table() const { return table_; }
  QSortFilterProxyModel* shown() const { return proxy_; }
  void onCopyClicked();
  void onStartClicked();
  void onFilterChosen(int choice);
  // Saves the files and the values they will have as a spreadsheet table, in
  // the command line's columns.
  void onExportClicked();
  // Reads such a table back, edited: its values become the files' own, shown
  // here before anything is written.
  void onImportClicked();
  void SetImportTaker(std::function<void(const table::ImportTable&)> taker);
  // Called with each value typed into the table for one file.
  void SetOwnValueTaker(
      std::function<void(const QString&, engine::Property, const QString&)> taker);

 private:
  void BuildControls();

  std::function<void(const Choices&)> start_;
  std::function<void(const table::ImportTable&)> importTaker_;
  std::function<void(const QString&, engine::Property, const QString&)> ownValueTaker_;
  Choices choices_;
  PreviewModel model_;
  QSortFilterProxyModel* proxy_;
  QTableView* table_;
  QComboBox* filter_;
  QProgressBar* progress_;
  QPushButton *copyButton_, *exportButton_, *importButton_, *startButton_, *closeButton_;
  bool placed_ = false;  // sized and centred at its first showing
};

}  // namespace vm::preview
