/*
 * A second window of further choices: an author to change, keywords to add and remove, a check box
 * that makes the author text a format, and a table of custom properties with name, type and value.
 * Build lays it out and Restore fills it from settings. ConnectSaving is called only after that,
 * so every later change is written back at once, and the table is stored whole as compact JSON.
 * restoring_ keeps the handlers silent while rows are added by the program. Edits() turns what is
 * shown into a plan::Edits.
 */
#include "update/MorePropertiesWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

#include "engine/CustomProperties.h"
#include "gui/OptionGroup.h"
#include "gui/ProgramIcon.h"
#include "shell/ErrorBox.h"
#include "shell/Settings.h"
#include "shell/SettingsKeys.h"
#include "shell/Texts.h"

namespace vm {
namespace {

namespace SK = SettingsKey;

// Column indices of the custom table.
enum CustomColumn { kName, kType, kValue };

// The type column is a cell like the others, so the arrows walk the table
// and F2 or a double click opens a list of the types there.
class TypeDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                        const QModelIndex&) const override {
    // The list holds the engine's type names plus one extra entry for removing the property.
    auto* types = new QComboBox(parent);
    types->setAccessibleName(Text::kMoreCustomType);
    types->addItems(engine::CustomTypeNames());
    types->addItem(Text::kMoreCustomRemoveType);
    return types;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    auto* types = static_cast<QComboBox*>(editor);
    // Text that is not in the list gives -1, which is raised to 0, so the first type is chosen.
    types->setCurrentIndex(std::max(0, types->findText(index.data().toString())));
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override {
    // The remove entry is stored as its shown text; TypeAt later turns that into an empty type.
    model->setData(index, static_cast<QComboBox*>(editor)->currentText());
  }
};

// Qt's event loop must never see an exception; the store tells the user
// itself when it cannot save.
template <typename Handler>
auto Guarded(Handler handler) {
  // The arguments are passed on as they came, and the handler runs inside Attempt.
  return [handler](auto&&... args) { Attempt([&] { handler(args...); }); };
}

QLineEdit* TextBox(QWidget* parent, const char* objectName, const QString& accessibleName) {
  auto* box = new QLineEdit(parent);
  box->setObjectName(QLatin1String(objectName));
  box->setAccessibleName(accessibleName);
  // Lifts QLineEdit's default limit of 32767 characters, so long saved texts are not cut.
  box->setMaxLength(std::numeric_limits<int>::max());
  return box;
}

}  // namespace

MorePropertiesWindow::MorePropertiesWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
  setObjectName(QStringLiteral("MorePropertiesWindow"));
  setWindowTitle(Text::kMoreCaption);
  setWindowIcon(ProgramIcon());
  Build();
  Restore();
  ConnectSaving();
}

void MorePropertiesWindow::Build() {
  auto* layout = new QVBoxLayout(this);

  auto* author = new QGroupBox(Text::kMoreAuthor, this);
  author->setObjectName(QStringLiteral("AuthorFrame"));
  auto* authorLayout = new QGridLayout(author);
  authorChangeTo_ = new QRadioButton(Text::kMoreChangeTo, author);
  authorChangeTo_->setObjectName(QStringLiteral("AuthorChangeTo"));
  authorDoNotChange_ = new QRadioButton(Text::kMoreDoNotChange, author);
  authorDoNotChange_->setObjectName(QStringLiteral("AuthorDoNotChange"));
  authorDoNotChange_->setChecked(true);
  authorText_ = TextBox(author, "AuthorText", Text::kMoreAuthor);
  authorLayout->addWidget(authorChangeTo_, 0, 0);
  authorLayout->addWidget(authorText_, 0, 1);
  authorLayout->addWidget(authorDoNotChange_, 1, 0);
  KeepTabStopOnSelectedOption({authorChangeTo_, authorDoNotChange_});
  layout->addWidget(author);

  auto* keywords = new QGroupBox(Text::kMoreKeywords, this);
  keywords->setObjectName(QStringLiteral("KeywordsFrame"));
  auto* keywordsLayout = new QFormLayout(keywords);
  addKeywords_ = TextBox(keywords, "AddKeywords", Text::kMoreAddKeywordsName);
  removeKeywords_ = TextBox(keywords, "RemoveKeywords", Text::kMoreRemoveKeywordsName);
  keywordsLayout->addRow(Text::kMoreAddKeywords, addKeywords_);
  keywordsLayout->addRow(Text::kMoreRemoveKeywords, removeKeywords_);
  layout->addWidget(keywords);

  fromFile_ = new QCheckBox(Text::kMoreFromFile, this);
  fromFile_->setObjectName(QStringLiteral("TextsFromFile"));
  layout->addWidget(fromFile_);

  auto* custom = new QGroupBox(Text::kMoreCustom, this);
  custom->setObjectName(QStringLiteral("CustomFrame"));
  auto* customLayout = new QVBoxLayout(custom);
  custom_ = new QTableWidget(0, 3, custom);
  custom_->setObjectName(QStringLiteral("CustomProperties"));
  custom_->setAccessibleName(Text::kMoreCustom);
  custom_->setHorizontalHeaderLabels(
      {Text::kMoreCustomName, Text::kMoreCustomType, Text::kMoreCustomValue});
  custom_->horizontalHeader()->setStretchLastSection(true);
  custom_->verticalHeader()->hide();
  // The arrows move within the table; Tab leaves it for the buttons.
  custom_->setTabKeyNavigation(false);
  // Only the type column gets the list editor; name and value are edited as plain text.
  custom_->setItemDelegateForColumn(kType, new TypeDelegate(custom_));
  custom_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::SelectedClicked);
  customLayout->addWidget(custom_);
  auto* customButtons = new QHBoxLayout;
  addProperty_ = new QPushButton(Text::kMoreAddProperty, custom);
  addProperty_->setObjectName(QStringLiteral("AddProperty"));
  removeProperty_ = new QPushButton(Text::kMoreRemoveProperty, custom);
  removeProperty_->setObjectName(QStringLiteral("RemoveProperty"));
  customButtons->addWidget(addProperty_);
  customButtons->addWidget(removeProperty_);
  customButtons->addStretch();
  customLayout->addLayout(customButtons);
  layout->addWidget(custom, 1);

  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  close_ = new QPushButton(Text::kMoreClose, this);
  close_->setObjectName(QStringLiteral("MoreClose"));
  close_->setDefault(true);
  bottom->addWidget(close_);
  layout->addLayout(bottom);

  connect(addProperty_, &QPushButton::clicked, this, [this] { onAddPropertyClicked(); });
  connect(removeProperty_, &QPushButton::clicked, this, [this] { onRemovePropertyClicked(); });
  connect(close_, &QPushButton::clicked, this, &QWidget::close);
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, &QWidget::close);
  resize(560, 520);
}

void MorePropertiesWindow::Restore() {
  // Held while the settings are read and rows are added, so none of them is written back.
  restoring_ = true;
  Attempt([&] {
    const bool changeTo = ReadBoolSetting(SK::kAuthorChangeTo.key, SK::kAuthorChangeTo.byDefault);
    (changeTo ? authorChangeTo_ : authorDoNotChange_)->setChecked(true);
    // ConnectSaving has not run yet, so setting a non-empty text here does not select "Change to:"
    // and does not change the restored selection.
    authorText_->setText(ReadSetting(SK::kAuthorText, QString()));
    addKeywords_->setText(ReadSetting(SK::kAddKeywords, QString()));
    removeKeywords_->setText(ReadSetting(SK::kRemoveKeywords, QString()));
    fromFile_->setChecked(ReadBoolSetting(SK::kTextsFromFile.key, SK::kTextsFromFile.byDefault));
    const QJsonArray rows =
        QJsonDocument::fromJson(ReadSetting(SK::kCustomProperties, QString()).toUtf8()).array();
    for (const QJsonValue& row : rows) {
      const QJsonObject object = row.toObject();
      // A missing field reads as an empty string.
      AddCustomRow(object.value(QLatin1String("name")).toString(),
                   object.value(QLatin1String("type")).toString(),
                   object.value(QLatin1String("value")).toString());
    }
  });
  restoring_ = false;
}

void MorePropertiesWindow::ConnectSaving() {
  // Only the "Change to:" button is connected; choosing "Do not change" reaches this handler as a
  // toggle to false and saves false.
  connect(authorChangeTo_, &QRadioButton::toggled, this, Guarded([this](bool selected) {
            if (!restoring_) WriteBoolSetting(SK::kAuthorChangeTo.key, selected);
          }));
  // Typing selects "Change to:", as in the property window.
  connect(authorText_, &QLineEdit::textChanged, this, Guarded([this](const QString& text) {
            // Selecting "Change to:" saves its setting through the handler above before the text
            // itself is saved.
            if (!text.isEmpty()) authorChangeTo_->setChecked(true);
            if (!restoring_) WriteSetting(SK::kAuthorText, text);
          }));
  // The key is captured by value, because it is needed after this helper returns.
  const auto saveText = [this](QLineEdit* box, QLatin1String key) {
    connect(box, &QLineEdit::textChanged, this, Guarded([this, key](const QString& text) {
              if (!restoring_) WriteSetting(key, text);
            }));
  };
  saveText(addKeywords_, SK::kAddKeywords);
  saveText(removeKeywords_, SK::kRemoveKeywords);
  connect(fromFile_, &QCheckBox::toggled, this, Guarded([this](bool on) {
            if (!restoring_) WriteBoolSetting(SK::kTextsFromFile.key, on);
          }));
  // Any cell edit rewrites the whole table setting.
  connect(custom_, &QTableWidget::itemChanged, this, Guarded([this](QTableWidgetItem*) {
            if (!restoring_) SaveCustom();
          }));
}

void MorePropertiesWindow::AddCustomRow(const QString& name, const QString& type,
                                        const QString& value) {
  // setItem sends itemChanged, which would save a half-built row; the old flag value is put back,
  // so the flag stays set when this runs inside Restore.
  const bool wasRestoring = std::exchange(restoring_, true);
  const int row = custom_->rowCount();
  custom_->insertRow(row);
  custom_->setItem(row, kName, new QTableWidgetItem(name));
  custom_->setItem(row, kValue, new QTableWidgetItem(value));
  // A stored empty type removes the property; a new row starts as text.
  const QString shown = type.isEmpty() && !name.isEmpty() ? Text::kMoreCustomRemoveType
                        : engine::CustomTypeNames().contains(type) ? type
                                                                   : engine::CustomTypeNames().front();
  custom_->setItem(row, kType, new QTableWidgetItem(shown));
  restoring_ = wasRestoring;
}

void MorePropertiesWindow::onAddPropertyClicked() {
  // Adds a blank row, then opens the editor on its name cell.
  AddCustomRow(QString(), QString(), QString());
  const int row = custom_->rowCount() - 1;
  custom_->setCurrentCell(row, kName);
  custom_->setFocus();
  custom_->editItem(custom_->item(row, kName));
  // Saved at once, so the blank row is kept even if its name is never typed.
  Attempt([this] { SaveCustom(); });
}

void MorePropertiesWindow::onRemovePropertyClicked() {
  const int row = custom_->currentRow();
  // With no current row the click does nothing.
  if (row < 0) return;
  custom_->removeRow(row);
  Attempt([this] { SaveCustom(); });
}

// The type as stored: a type's name, or empty for "(remove)".
static QString TypeAt(const QTableWidget& table, int row) {
  const QTableWidgetItem* item = table.item(row, kType);
  const QString type = item ? item->text() : QString();
  // The remove entry, or any text that is not a type name, is stored as an empty type.
  return engine::CustomTypeNames().contains(type) ? type : QString();
}

void MorePropertiesWindow::SaveCustom() const {
  QJsonArray rows;
  for (int row = 0; row < custom_->rowCount(); ++row) {
    const auto text = [&](int column) {
      const QTableWidgetItem* item = custom_->item(row, column);
      return item ? item->text() : QString();
    };
    // Every row is written in table order, blank names included; Edits() is where they are passed
    // over.
    rows.append(QJsonObject{{QStringLiteral("name"), text(kName)},
                            {QStringLiteral("type"), TypeAt(*custom_, row)},
                            {QStringLiteral("value"), text(kValue)}});
  }
  WriteSetting(SK::kCustomProperties,
               QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact)));
}

bool MorePropertiesWindow::TextsFromFile() const { return fromFile_->isChecked(); }

plan::Edits MorePropertiesWindow::Edits() const {
  plan::Edits edits;
  // With "Do not change" selected, the author part of the edits stays empty.
  if (authorChangeTo_->isChecked()) {
    // With the check box on, the author text goes into the format instead of the plain text.
    if (TextsFromFile())
      edits.author.format = authorText_->text();
    else
      edits.author.text = authorText_->text();
  }
  // Both keyword texts are always passed on, even when they are empty.
  edits.addKeywords = addKeywords_->text();
  edits.removeKeywords = removeKeywords_->text();
  for (int row = 0; row < custom_->rowCount(); ++row) {
    const QTableWidgetItem* name = custom_->item(row, kName);
    // Rows with a blank or whitespace-only name are skipped; the name is trimmed to form the key,
    // so a later row with the same trimmed name replaces an earlier one.
    if (!name || name->text().trimmed().isEmpty()) continue;
    const QTableWidgetItem* value = custom_->item(row, kValue);
    const QString type = TypeAt(*custom_, row);
    // A cell as a table gives it: "VALUE:TYPE", or empty to remove.
    edits.customCells[name->text().trimmed()] =
        type.isEmpty() ? QString() : (value ? value->text() : QString()) + u':' + type;
  }
  return edits;
}

}  // namespace vm
