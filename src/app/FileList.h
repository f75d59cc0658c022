#pragma once
// The file list: the ordered paths the next run processes, shown by fileListView
// in one column. Duplicates are allowed and nothing is checked on append.
#include <QAbstractListModel>
#include <QStringList>

#include "update/FileSource.h"

namespace vm {

class FileList final : public QAbstractListModel, public FileSource {
  Q_OBJECT
 public:
  explicit FileList(QObject* parent = nullptr);

  void AppendFile(const QString& path);
  int FileCount() const override;
  QString FileAt(int position) const override;   // 1-based; fails outside the list
  std::uint64_t Revision() const override { return revision_; }
  bool ListContains(const QString& path) const;  // whole text, case-sensitive
  QStringList Files() const { return paths_; }   // every path, in order
  void RemoveAt(int position);                   // 1-based
  void ClearFiles();
  // Exchanges the texts of two items (reordering by dragging).
  void ExchangeTexts(int first, int second);
  void SetText(int position, const QString& text);

  // The column's header text ("Calc File(s)" once start-up has set it).
  void SetColumnHeader(const QString& header);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  QStringList paths_;
  std::uint64_t revision_ = 0;
  QString header_;
};

}  // namespace vm
