#include "gather/Scramble.h"

#include "shell/Yield.h"

namespace vm {
namespace {

// Runs over the bytes with the key cycling along; each byte yields once, so a
// long list keeps the window responsive.
template <typename Step>
QByteArray Transform(const QByteArray& bytes, const QByteArray& key, Step step) {
  QByteArray result;
  result.reserve(bytes.size());
  qsizetype position = 0;
  for (const char byte : bytes) {
    Yield();
    const int c = static_cast<unsigned char>(byte);
    const int k = key.isEmpty() ? 0 : static_cast<unsigned char>(key[position]);
    if (!key.isEmpty()) position = (position + 1) % key.size();
    result.append(static_cast<char>(step(c, k)));
  }
  return result;
}

}  // namespace

QString ScrambleText(const QString& text, const QString& key) {
  return QString::fromLatin1(Transform(text.toUtf8(), key.toUtf8(), [](int c, int k) {
    const int sum = c + k;
    return sum > 255 ? sum - 255 : sum;
  }));
}

QString UnscrambleText(const QString& text, const QString& key) {
  return QString::fromUtf8(Transform(text.toLatin1(), key.toUtf8(), [](int c, int k) {
    const int difference = c - k;
    return difference < 1 ? difference + 255 : difference;
  }));
}

}  // namespace vm
