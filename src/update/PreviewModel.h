#pragma once
// The preview's table: one row per listed file, filled in by a reader thread
// as the files are read. A model over plain rows, so the view draws only the
// cells on screen however many files there are.
#include <QAbstractTableModel>
#include <QSet>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "update/PreviewPlan.h"

namespace vm::preview {

class PreviewModel final : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column {
    kFile,
    kTitleNow,
    kTitleNew,
    kSubjectNow,
    kSubjectNew,
    kKeywordsNow,
    kKeywordsNew,
    kCommentsNow,
    kCommentsNew,
    kOutput,
    kStatus,
    kColumns
  };
  // The status's words on every cell, to filter by.
  static constexpr int kStatusRole = Qt::UserRole + 1;
  // Whether the cell holds a value the run changes.
  static constexpr int kChangedRole = Qt::UserRole + 2;
  // Whether the cell holds a value typed for its file alone.
  static constexpr int kOwnRole = Qt::UserRole + 3;

  explicit PreviewModel(QObject* parent = nullptr);
  ~PreviewModel() override;  // stops the reader

  // Lists the files at once, then plans and reads their rows in the
  // background with the engine makeReader makes there.
  void Load(Listing files, Choices choices,
            std::function<std::unique_ptr<engine::Engine>()> makeReader);
  int ReadCount() const { return read_; }
  bool Loading() const { return reader_.joinable() && read_ < int(rows_.size()); }
  const Row& RowAt(int row) const { return rows_.at(std::size_t(row)); }
  // The list positions (from 1) of the files shown as refused.
  QSet<int> RefusedPositions() const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  // A value to be saved can be typed into a file's cell once the file is
  // read and will be saved: it becomes that file's own, and its row is
  // worked out again with it.
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  const Choices& choices() const { return choices_; }

 signals:
  void progressed(int read, int total);
  void ownValueTyped(const QString& source, engine::Property property, const QString& text);

 private:
  void Stop();
  void Deliver(int first, std::vector<Row> done);

  Choices choices_;
  std::function<std::unique_ptr<engine::Engine>()> makeReader_;
  std::vector<Row> rows_;
  int read_ = 0;
  std::thread reader_;
  std::shared_ptr<std::atomic<bool>> stop_;
};

// The rows as tab-separated text, with the header line first: cells keep
// their text, tabs and line breaks in them become blanks.
QString TabSeparated(const QAbstractItemModel& model);

}  // namespace vm::preview
