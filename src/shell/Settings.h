#pragma once
// Per-user settings of application Kelvarin, section Vellumark. Every read goes
// to the store and every write reaches it at once: nothing is cached.
//
// A store that cannot be read or written never stops the program: the first
// time it fails in a run, one box tells the user that choices cannot be saved
// and why; reads give what the store holds, or their defaults where it cannot
// be read; values that could not be saved are kept in memory until the program
// ends, so the windows go on with them.
#include <QString>
#include <functional>

namespace vm {

// Never fails for the store's sake (see above).
QString ReadSetting(const QString& key, const QString& defaultValue);
void WriteSetting(const QString& key, const QString& value);

// The box shown when the store fails, with the reason in words.
QString SettingsTroubleText(const QString& why);

// Booleans are stored as the words True and False.
QString BoolText(bool value);
// True/False in any letter case, or any number (0 is false); anything else
// fails with a type-mismatch description.
bool TextToBool(const QString& text);
bool ReadBoolSetting(const QString& key, bool defaultValue);
void WriteBoolSetting(const QString& key, bool value);

// Sees every write in order, after it reached the store (tests only).
// Returns the observer it replaces.
std::function<void(const QString& key, const QString& value)> SetSettingsWriteObserverForTest(
    std::function<void(const QString& key, const QString& value)> observer);

// Forgets the values kept in memory and that the box was shown (tests only).
void ResetSettingsRunStateForTest();

// Where the store lives (an INI file under the XDG config folder).
QString SettingsFilePath();

}  // namespace vm
