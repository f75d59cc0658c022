/*
 * Keeps the ordered paths in one QStringList and offers them both as a one-column Qt list model
 * and through FileSource's 1-based FileCount and FileAt. Every change raises revision_ and is
 * wrapped in the model's begin/end calls or a dataChanged signal, so attached views stay in step.
 */
#include "app/FileList.h"

#include "shell/Failure.h"
#include "shell/Texts.h"

namespace vm {

FileList::FileList(QObject* parent) : QAbstractListModel(parent) {}

void FileList::AppendFile(const QString& path) {
  const int row = static_cast<int>(paths_.size());
  beginInsertRows(QModelIndex(), row, row);
  paths_.append(path);
  // Raised on every edit, so a holder of an earlier Revision() can tell the list has changed.
  ++revision_;
  endInsertRows();
}

int FileList::FileCount() const { return static_cast<int>(paths_.size()); }

QString FileList::FileAt(int position) const {
  // Positions are 1-based: with three files only 1 to 3 are valid; 0 or 4 throws Failure.
  if (position < 1 || position > FileCount()) throw Failure(Text::kIndexOutOfBounds);
  return paths_.at(position - 1);
}

bool FileList::ListContains(const QString& path) const {
  return paths_.contains(path, Qt::CaseSensitive);
}

void FileList::RemoveAt(int position) {
  if (position < 1 || position > FileCount()) throw Failure(Text::kIndexOutOfBounds);
  // Model rows are 0-based, so position 1 is row 0.
  beginRemoveRows(QModelIndex(), position - 1, position - 1);
  paths_.removeAt(position - 1);
  ++revision_;
  endRemoveRows();
}

void FileList::ClearFiles() {
  // An empty list skips the reset and leaves revision_ unchanged.
  if (paths_.isEmpty()) return;
  beginResetModel();
  paths_.clear();
  ++revision_;
  endResetModel();
}

void FileList::SetText(int position, const QString& text) {
  if (position < 1 || position > FileCount()) throw Failure(Text::kIndexOutOfBounds);
  paths_[position - 1] = text;
  ++revision_;
  const QModelIndex changed = index(position - 1);
  emit dataChanged(changed, changed, {Qt::DisplayRole});
}

void FileList::ExchangeTexts(int first, int second) {
  // Both positions are checked by FileAt before any text changes, so a bad one throws with the
  // list untouched; a good exchange raises revision_ twice.
  const QString kept = FileAt(first);
  SetText(first, FileAt(second));
  SetText(second, kept);
}

void FileList::SetColumnHeader(const QString& header) {
  header_ = header;
  emit headerDataChanged(Qt::Horizontal, 0, 0);
}

int FileList::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : FileCount();
}

QVariant FileList::data(const QModelIndex& index, int role) const {
  // Rows past the end give an empty QVariant.
  if (!index.isValid() || index.row() >= FileCount()) return {};
  if (role == Qt::DisplayRole) return paths_.at(index.row());
  return {};
}

QVariant FileList::headerData(int section, Qt::Orientation orientation, int role) const {
  if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole) return header_;
  return {};
}

}  // namespace vm
