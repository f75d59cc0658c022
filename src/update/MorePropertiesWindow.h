#pragma once
// The window "More Properties": what a run writes beyond the property
// window's four boxes. The author ("Do not change" or "Change to:"), keywords
// to add and to remove, whether the texts are made from each file ({stem},
// {name}, {folder}), and custom properties as a small table of name, type
// and value. Every choice is saved as it is made and restored when the
// window is built.
#include <QWidget>

#include "plan/FileChanges.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace vm {

class MorePropertiesWindow final : public QWidget {
  Q_OBJECT
 public:
  explicit MorePropertiesWindow(QWidget* owner);

  // The author, the keywords to add and remove and the custom properties, as
  // the plan takes them. A custom value goes as typed with its type, so a
  // value that is none of its type fails its file with the reason.
  plan::Edits Edits() const;
  bool TextsFromFile() const;

  // Adds an empty row to the custom properties and puts the cursor in its name.
  void onAddPropertyClicked();
  // Removes the custom property row the cursor is in.
  void onRemovePropertyClicked();

  QTableWidget* customTable() const { return custom_; }

 private:
  void Build();
  void Restore();
  void ConnectSaving();
  void AddCustomRow(const QString& name, const QString& type, const QString& value);
  void SaveCustom() const;

  QRadioButton *authorDoNotChange_, *authorChangeTo_;
  QLineEdit *authorText_, *addKeywords_, *removeKeywords_;
  QCheckBox* fromFile_;
  QTableWidget* custom_;
  QPushButton *addProperty_, *removeProperty_, *close_;
  bool restoring_ = false;
};

}  // namespace vm
