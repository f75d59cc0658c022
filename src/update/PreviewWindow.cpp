#include "update/PreviewWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QPushButton>
#include <QSaveFile>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "gui/Layout.h"
#include "gui/ProgramIcon.h"
#include "shell/AppTitle.h"
#include "shell/Texts.h"
#include "shell/Ui.h"
#include "table/OdsTable.h"

namespace vm::preview {
namespace {

// The filter's choices after "All files", in this order.
constexpr Status kFilterStatuses[] = {Status::WillChange, Status::NoChange, Status::Refused,
                                      Status::NeedsOffice};

}  // namespace

PreviewWindow::PreviewWindow(QWidget* owner, std::function<void(const Choices&)> start)
    : QWidget(owner, Qt::Window), start_(std::move(start)) {
  setObjectName(QStringLiteral("PreviewWindow"));
  setWindowTitle(Text::kPreviewCaption);
  setWindowIcon(ProgramIcon());
  resize(900, 500);
  BuildControls();
}

void PreviewWindow::BuildControls() {
  proxy_ = new QSortFilterProxyModel(this);
  proxy_->setSourceModel(&model_);
  proxy_->setFilterRole(PreviewModel::kStatusRole);
  proxy_->setFilterKeyColumn(PreviewModel::kStatus);
  proxy_->setSortCaseSensitivity(Qt::CaseInsensitive);

  table_ = new QTableView(this);
  table_->setObjectName(QStringLiteral("PreviewTable"));
  table_->setAccessibleName(Text::kPreviewTable);
  table_->setModel(proxy_);
  table_->setSortingEnabled(true);
  table_->sortByColumn(-1, Qt::AscendingOrder);  // run order until a header is clicked
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  // A value to be saved is typed for one file by double click or F2; Enter
  // keeps it, Escape drops it.
  table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::SelectedClicked);
  connect(&model_, &PreviewModel::ownValueTyped, this,
          [this](const QString& source, engine::Property property, const QString& text) {
            choices_.edits.own[source][property] = text;
            if (ownValueTaker_) ownValueTaker_(source, property, text);
          });
  table_->setWordWrap(false);
  // The arrows move within the table; Tab leaves it for the buttons, which
  // walking through every cell would never reach.
  table_->setTabKeyNavigation(false);
  // Fixed row heights and column widths: the view never measures 10,000 rows.
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
  // Columns of 110 pixels or as wide as their header's words, the file's
  // twice that: a maximised window shows nearly all of them, and every
  // header reads whole.
  QHeaderView* columns = table_->horizontalHeader();
  columns->setDefaultSectionSize(110);
  for (int column = 0; column < PreviewModel::kColumns; ++column)
    columns->resizeSection(column, std::max(columns->defaultSectionSize(),
                                            columns->sectionSizeHint(column)));
  columns->resizeSection(PreviewModel::kFile, 2 * columns->defaultSectionSize());
  // A status carries its reason ("Will be refused: …"): room for the words.
  columns->resizeSection(PreviewModel::kStatus, 2 * columns->defaultSectionSize());
  // What becomes of each file comes right after it, so that a refused file
  // reads as refused without scrolling; the values follow.
  columns->moveSection(columns->visualIndex(PreviewModel::kStatus), 1);
  columns->moveSection(columns->visualIndex(PreviewModel::kOutput), 2);
  table_->setTextElideMode(Qt::ElideMiddle);
  columns->setStretchLastSection(true);

  filter_ = new QComboBox(this);
  filter_->setObjectName(QStringLiteral("PreviewFilter"));
  filter_->setAccessibleName(Text::kPreviewFilter);
  filter_->addItem(Text::kPreviewShowAll);
  for (const Status status : kFilterStatuses) filter_->addItem(StatusText(status));
  connect(filter_, &QComboBox::currentIndexChanged, this, &PreviewWindow::onFilterChosen);
  auto* filterLabel = new QLabel(Text::kPreviewFilter + QLatin1Char(':'), this);
  filterLabel->setBuddy(filter_);

  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("PreviewProgress"));
  progress_->setAccessibleName(Text::kPreviewProgress);
  progress_->setFormat(QStringLiteral("%v / %m"));
  connect(&model_, &PreviewModel::progressed, this, [this](int read, int total) {
    progress_->setRange(0, std::max(total, 1));
    progress_->setValue(read);
  });

  auto button = [this](const QString& caption, const char* name,
                       void (PreviewWindow::*onClicked)()) {
    auto* pushButton = new QPushButton(caption, this);
    pushButton->setObjectName(QLatin1String(name));
    pushButton->setAccessibleName(caption);
    connect(pushButton, &QPushButton::clicked, this, onClicked);
    return pushButton;
  };
  copyButton_ = button(Text::kPreviewCopy, "PreviewCopy", &PreviewWindow::onCopyClicked);
  exportButton_ = button(Text::kPreviewExport, "PreviewExport", &PreviewWindow::onExportClicked);
  importButton_ = button(Text::kPreviewImport, "PreviewImport", &PreviewWindow::onImportClicked);
  startButton_ = button(Text::kPreviewStart, "PreviewStart", &PreviewWindow::onStartClicked);
  closeButton_ = button(Text::kPreviewClose, "PreviewClose", &QWidget::hide);
  // Escape closes the preview, as it closes a dialog.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, &QWidget::hide);

  auto* top = new QHBoxLayout;
  top->addWidget(filterLabel);
  top->addWidget(filter_);
  top->addWidget(progress_, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(copyButton_);
  bottom->addWidget(exportButton_);
  bottom->addWidget(importButton_);
  bottom->addStretch(1);
  bottom->addWidget(startButton_);
  bottom->addWidget(closeButton_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(table_, 1);
  layout->addLayout(bottom);
  setTabOrder(filter_, table_);
  setTabOrder(table_, copyButton_);
  setTabOrder(copyButton_, exportButton_);
  setTabOrder(exportButton_, importButton_);
  setTabOrder(importButton_, startButton_);
  setTabOrder(startButton_, closeButton_);
}

void PreviewWindow::Show(const FileSource& files, const Choices& choices,
                         std::function<std::unique_ptr<engine::Engine>()> makeReader) {
  choices_ = choices;
  model_.Load(Listing(files), choices, std::move(makeReader));
  if (!placed_) {
    // As wide as the columns need, within the screen's free area, centred
    // on it: not in its corner over the property window.
    placed_ = true;
    int wanted = table_->verticalHeader()->width() + 4;
    for (int column = 0; column < PreviewModel::kColumns; ++column)
      wanted += table_->horizontalHeader()->sectionSize(column);
    const QRect free = screen()->availableGeometry();
    resize(std::min(std::max(wanted, width()), free.width() * 9 / 10),
           std::min(std::max(height(), free.height() / 2), free.height()));
    CentreOnScreen(this);
  }
  show();
  raise();
  activateWindow();
}

void PreviewWindow::onFilterChosen(int choice) {
  if (choice <= 0) {
    proxy_->setFilterFixedString(QString());
    return;
  }
  proxy_->setFilterRegularExpression(QRegularExpression(
      QLatin1Char('^') + QRegularExpression::escape(StatusText(kFilterStatuses[choice - 1])) +
      QLatin1Char('$')));
}

void PreviewWindow::onCopyClicked() { QApplication::clipboard()->setText(TabSeparated(*proxy_)); }

void PreviewWindow::onStartClicked() { start_(choices_); }

void PreviewWindow::onExportClicked() {
  QString path = ui().SaveFile(
      this, {Text::kExportTitle, Text::kTableSpreadsheetFilter, {QStringLiteral("*.ods")}});
  if (path.isEmpty()) return;
  if (!path.endsWith(QLatin1String(".ods"), Qt::CaseInsensitive)) path += QLatin1String(".ods");
  // The files the run will save, with the values it will write.
  std::vector<std::pair<QString, engine::Properties>> files;
  for (int row = 0; row < model_.rowCount(); ++row) {
    const Row& planned = model_.RowAt(row);
    if (planned.status == Status::WillChange || planned.status == Status::NoChange)
      files.emplace_back(planned.source, planned.next);
  }
  const std::vector<engine::CustomProperties> custom(files.size());
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(table::WriteOdsTable(table::ExportTable(files, custom))) < 0 || !file.commit())
    ShowMessageBox(this, Text::kExportFailed.arg(file.errorString()));
}

void PreviewWindow::onImportClicked() {
  const QStringList chosen = ui().OpenFiles(
      this, {Text::kImportTitle, Text::kTableImportFilter,
             {QStringLiteral("*.ods"), QStringLiteral("*.csv")}});
  if (chosen.isEmpty()) return;
  try {
    const table::ImportTable table = table::ReadImportTable(chosen.front());
    if (importTaker_) importTaker_(table);
  } catch (const table::TableError& e) {
    ShowMessageBox(this, QString::fromStdString(e.what()));
  }
}

void PreviewWindow::SetImportTaker(std::function<void(const table::ImportTable&)> taker) {
  importTaker_ = std::move(taker);
}

void PreviewWindow::SetOwnValueTaker(
    std::function<void(const QString&, engine::Property, const QString&)> taker) {
  ownValueTaker_ = std::move(taker);
}

}  // namespace vm::preview
