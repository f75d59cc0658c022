#pragma once
// The light scramble that keeps the recorded sample list from being read at a
// glance in the settings. It works on the UTF-8 bytes of the text; the
// scrambled text holds one character per byte (U+0001 to U+00FF), which the
// settings store keeps as it is.
#include <QString>

namespace vm {

inline const QString kSampleKey = QStringLiteral("tinsmere");

// Adds the key's bytes in turn to the text's bytes, wrapping above 255.
QString ScrambleText(const QString& text, const QString& key);
// The inverse: UnscrambleText(ScrambleText(t, k), k) == t for any text.
QString UnscrambleText(const QString& text, const QString& key);

}  // namespace vm
