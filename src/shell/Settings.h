#pragma once
// Per-user settings of application Kelvarin, section Vellumark. Every read goes
// to the store and every write reaches it at once: nothing is cached.
#include <QString>
#include <functional>

namespace vm {

QString ReadSetting(const QString& key, const QString& defaultValue);
void WriteSetting(const QString& key, const QString& value);

// Booleans are stored as the words True and False.
QString BoolText(bool value);
// True/False in any letter case, or any number (0 is false); anything else
// fails with a type-mismatch description.
bool TextToBool(const QString& text);
bool ReadBoolSetting(const QString& key, bool defaultValue);
void WriteBoolSetting(const QString& key, bool value);

// Sees every write in order, after it reached the store (tests only).
void SetSettingsWriteObserverForTest(std::function<void(const QString& key, const QString& value)> observer);

// Where the store lives (an INI file under the XDG config folder).
QString SettingsFilePath();

}  // namespace vm
