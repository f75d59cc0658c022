#include "gui/Cursors.h"

#include <QFile>
#include <QPixmap>
#include <QtEndian>

namespace vm {
namespace {

// A .cur file keeps the hot spot of its first image in the directory entry
// (bytes 4 to 7 of the entry, after the 6-byte header).
QPoint HotSpotOf(const QByteArray& bytes) {
  if (bytes.size() < 22) return {-1, -1};
  const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
  const quint16 type = qFromLittleEndian<quint16>(data + 2);
  if (type != 2) return {-1, -1};  // an icon: no hot spot, Qt centres it
  return {qFromLittleEndian<quint16>(data + 10), qFromLittleEndian<quint16>(data + 12)};
}

}  // namespace

std::optional<QCursor> LoadCursorFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray bytes = file.readAll();
  QPixmap picture;
  // Qt's icon reader takes cursor files once they are labelled as icons.
  QByteArray asIcon = bytes;
  if (asIcon.size() > 4 && asIcon[2] == 2) asIcon[2] = 1;
  if (!picture.loadFromData(asIcon, "ICO") && !picture.loadFromData(bytes)) return std::nullopt;
  const QPoint hot = HotSpotOf(bytes);
  return QCursor(picture, hot.x(), hot.y());
}

}  // namespace vm
