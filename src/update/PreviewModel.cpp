/*
 * The preview table's model. Load lists every file at once as placeholder rows, then a reader
 * thread plans and reads each row with its own engine. It hands finished batches back to the event
 * loop, where Deliver copies them into rows_ and advances read_. A shared stop flag lets Stop, a
 * new Load or the destructor end the thread and drop batches still queued. data shows each row by
 * role, marking new values that differ from the current ones and values typed for one file;
 * setData stores a typed value in the choices and reads that row again on the calling thread.
 */
#include "update/PreviewModel.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <chrono>

#include "shell/Texts.h"

namespace vm::preview {
namespace {

// Rows go to the table in batches, at most this far apart, so that the
// window redraws a few times a second and never stalls on one row at a time.
constexpr std::chrono::milliseconds kDeliverEvery{50};
// A batch also goes out once it holds this many rows, even before 50 ms have passed, so fast reads
// still arrive in bounded chunks.
constexpr std::size_t kBatchRows = 200;

// Indexed by (section - 1) / 2 in headerData, the same pairing PropertyOf uses for
// engine::kProperties.
const QString kPropertyNames[] = {QStringLiteral("Title"), QStringLiteral("Subject"),
                                  QStringLiteral("Keywords"), QStringLiteral("Comments")};

// The property a now/new column shows, and whether it is the new one.
std::pair<engine::Property, bool> PropertyOf(int column) {
  // Meaningful only for value columns 1 to 8: column 1 (Title now) gives index 0 and false; column
  // 4 (Subject new) gives 3 / 2 = 1 and 3 % 2 = 1, so true.
  return {engine::kProperties[std::size_t(column - 1) / 2], (column - 1) % 2 == 1};
}

// Only rows with these statuses have current and next values to show or edit; other rows leave
// their value cells blank.
bool Known(const Row& row) {
  return row.status == Status::WillChange || row.status == Status::NoChange;
}

// Tabs and line breaks become blanks so a cell fits one table line and tab-separated text keeps
// one row per line.
QString OneLine(QString text) {
  text.replace(QLatin1Char('\t'), QLatin1Char(' '));
  text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  text.replace(QLatin1Char('\r'), QLatin1Char(' '));
  return text;
}

}  // namespace

PreviewModel::PreviewModel(QObject* parent) : QAbstractTableModel(parent) {}

PreviewModel::~PreviewModel() { Stop(); }

// Setting the flag first makes the thread leave its loop after its current row; batches it already
// queued check the same flag and are dropped.
void PreviewModel::Stop() {
  if (stop_) stop_->store(true);
  if (reader_.joinable()) reader_.join();
}

void PreviewModel::Load(Listing files, Choices choices,
                        std::function<std::unique_ptr<engine::Engine>()> makeReader) {
  // The old thread must be finished before rows_ is rebuilt, since its deliveries index rows_ by
  // position.
  Stop();
  choices_ = choices;
  makeReader_ = makeReader;
  beginResetModel();
  rows_.clear();
  rows_.reserve(std::size_t(files.FileCount()));
  for (int position = 1; position <= files.FileCount(); ++position)
    rows_.push_back(ListedRow(files.FileAt(position), choices));
  read_ = 0;
  endResetModel();
  // A fresh flag for each load: the old one stays true for old batches still queued, while the new
  // thread checks only its own.
  stop_ = std::make_shared<std::atomic<bool>>(false);
  emit progressed(0, int(rows_.size()));
  // Planning looks at every output and reading opens every file: both stay
  // off the event loop, which only takes finished batches.
  reader_ = std::thread([this, files = std::move(files), choices = std::move(choices),
                         makeReader = std::move(makeReader), stop = stop_] {
    // The engine is made on the reader thread and used only there.
    const std::unique_ptr<engine::Engine> reader = makeReader();
    RowPlanner planner(files, choices);
    const int count = files.FileCount();
    std::vector<Row> batch;
    int first = 0;
    auto last = std::chrono::steady_clock::now();
    for (int i = 0; i < count && !stop->load(); ++i) {
      Row row = planner.Plan(i + 1);
      ReadRow(row, *reader, choices);
      batch.push_back(std::move(row));
      const auto now = std::chrono::steady_clock::now();
      // With 1000 fast rows this sends batches of 200; with slow files, whatever was read in 50
      // ms; the last row always sends the rest.
      if (batch.size() >= kBatchRows || now - last >= kDeliverEvery || i + 1 == count) {
        // Queued to the model's thread, so rows_ is only written there; first is the list index
        // (from 0) of the batch's first row.
        QMetaObject::invokeMethod(
            this,
            [this, first, done = std::move(batch), stop]() mutable {
              if (!stop->load()) Deliver(first, std::move(done));
            },
            Qt::QueuedConnection);
        // The moved-from vector is reset explicitly, since its state after the move is not
        // specified.
        first = i + 1;
        batch = {};
        last = now;
      }
    }
  });
}

// Batches arrive in order, so read_ is the count of rows read: first 200 with 150 rows fills 200
// to 349 and sets read_ to 350.
void PreviewModel::Deliver(int first, std::vector<Row> done) {
  if (done.empty()) return;
  for (std::size_t i = 0; i < done.size(); ++i) rows_[std::size_t(first) + i] = std::move(done[i]);
  read_ = first + int(done.size());
  emit dataChanged(index(first, 0), index(read_ - 1, kColumns - 1));
  emit progressed(read_, int(rows_.size()));
}

int PreviewModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(rows_.size());
}

int PreviewModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QSet<int> PreviewModel::RefusedPositions() const {
  QSet<int> positions;
  // Only rows delivered so far count; rows still being read are not reported as refused.
  for (std::size_t i = 0; i < std::size_t(read_); ++i)
    if (rows_[i].status == Status::Refused) positions.insert(int(i) + 1);
  return positions;
}

QVariant PreviewModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const Row& row = rows_[std::size_t(index.row())];
  const int column = index.column();
  const bool valueColumn = column >= kTitleNow && column <= kCommentsNew;
  const bool known = Known(row);
  bool changed = false, own = false;
  if (valueColumn && known) {
    const auto [property, isNew] = PropertyOf(column);
    // Only a new column can be changed, and only when the value to be saved differs from the
    // file's current one.
    changed = isNew && row.next[property] != row.current[property];
    const auto typed = choices_.edits.own.find(row.source);
    own = isNew && typed != choices_.edits.own.end() && typed->second.count(property) > 0;
  }
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
      if (column == kFile) return row.source;
      if (column == kOutput) return row.output;
      if (column == kStatus) {
        QStringList said;
        if (!row.reason.isEmpty()) said << row.reason;
        if (!row.also.isEmpty()) said << row.also;
        return said.isEmpty() ? StatusText(row.status)
                              : StatusText(row.status) + QStringLiteral(": ") +
                                    said.join(QStringLiteral("; "));
      }
      // Value cells of rows not read, or of rows that will not be saved, stay empty.
      if (!known) return {};
      {
        const auto [property, isNew] = PropertyOf(column);
        // The cell shows one line; its tooltip keeps the full text with its line breaks.
        return role == Qt::DisplayRole ? OneLine((isNew ? row.next : row.current)[property])
                                       : (isNew ? row.next : row.current)[property];
      }
    case kStatusRole:
      return StatusText(row.status);
    case Qt::EditRole:
      if (!known || !valueColumn) return {};
      {
        const auto [property, isNew] = PropertyOf(column);
        return (isNew ? row.next : row.current)[property];
      }
    case kChangedRole:
      return changed;
    case kOwnRole:
      return own;
    case Qt::AccessibleDescriptionRole: {
      QStringList said;
      if (changed) said << Text::kPreviewChangedCell;
      if (own) said << Text::kPreviewOwnCell;
      if (said.isEmpty()) return {};
      return said.join(QStringLiteral(", "));
    }
    case Qt::FontRole:
      if (changed || own) {
        QFont font;
        font.setBold(changed);
        font.setItalic(own);
        return font;
      }
      return {};
    case Qt::BackgroundRole:
      if (changed) return QBrush(QColor(0xff, 0xf1, 0xb8));  // marked: the run writes it
      if (column == kStatus && row.status == Status::Refused)
        return QBrush(QColor(0xf8, 0xd7, 0xd3));
      return {};
    default:
      return {};
  }
}

Qt::ItemFlags PreviewModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags flags = QAbstractTableModel::flags(index);
  if (!index.isValid() || index.row() >= rowCount()) return flags;
  const int column = index.column();
  // The new columns are 2, 4, 6 and 8, where (column - 1) % 2 is 1.
  const bool newValue = column >= kTitleNow && column <= kCommentsNew && (column - 1) % 2 == 1;
  if (newValue && Known(rows_[std::size_t(index.row())])) flags |= Qt::ItemIsEditable;
  return flags;
}

bool PreviewModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
  Row& row = rows_[std::size_t(index.row())];
  const engine::Property property = PropertyOf(index.column()).first;
  const QString text = value.toString();
  // Stored in choices_, so data marks the cell as the file's own and a later Load gets it with the
  // choices.
  choices_.edits.own[row.source][property] = text;
  // Rebuilt from the source and the updated choices, keeping the output and reason already shown,
  // then read again at once on this thread with a new engine from makeReader_. Only a delivered
  // row is editable, so the reader thread never writes this row again.
  Row again = ListedRow(row.source, choices_);
  again.output = row.output;
  again.reason = row.reason;
  again.status = Status::Reading;
  ReadRow(again, *makeReader_(), choices_);
  row = std::move(again);
  emit dataChanged(this->index(index.row(), 0), this->index(index.row(), kColumns - 1));
  emit ownValueTyped(row.source, property, text);
  return true;
}

QVariant PreviewModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  if (section == kFile) return Text::kPreviewFile;
  if (section == kOutput) return Text::kPreviewOutput;
  if (section == kStatus) return Text::kPreviewStatus;
  if (section > kFile && section < kOutput) {
    const QString& name = kPropertyNames[(section - 1) / 2];
    // Section 3 gives Subject with the now text; section 4 gives Subject with the new text.
    return ((section - 1) % 2 ? Text::kPreviewNew : Text::kPreviewNow).arg(name);
  }
  return {};
}

// Uses the display text of any model: a header line first, then one line per row, each line ended
// with a line break.
QString TabSeparated(const QAbstractItemModel& model) {
  QStringList lines;
  QStringList cells;
  for (int column = 0; column < model.columnCount(); ++column)
    cells << OneLine(model.headerData(column, Qt::Horizontal).toString());
  lines << cells.join(QLatin1Char('\t'));
  for (int row = 0; row < model.rowCount(); ++row) {
    cells.clear();
    for (int column = 0; column < model.columnCount(); ++column)
      cells << OneLine(model.index(row, column).data().toString());
    lines << cells.join(QLatin1Char('\t'));
  }
  return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

}  // namespace vm::preview
