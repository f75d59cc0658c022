#include "shell/Settings.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSettings>
#include <utility>

#include "shell/AppTitle.h"
#include "shell/Constants.h"
#include "shell/ErrorBox.h"
#include "shell/Failure.h"
#include "shell/StoreTrouble.h"
#include "shell/Texts.h"
#include "shell/Ui.h"

namespace vm {
namespace {

// A fresh QSettings per call, so every read sees what another copy of the
// program wrote.
std::unique_ptr<QSettings> OpenStore() {
  auto store = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                           kSettingsApplication, kSettingsApplication);
  store->beginGroup(kSettingsSection);
  return store;
}

std::function<void(const QString&, const QString&)>& WriteObserver() {
  static std::function<void(const QString&, const QString&)> observer;
  return observer;
}

// What this run chose but could not save, by key.
QHash<QString, QString>& Unsaved() {
  static QHash<QString, QString> values;
  return values;
}

bool& TroubleShown() {
  static bool shown = false;
  return shown;
}

// One box per run: a user typing a title must not meet a box per keystroke.
void TellTroubleOnce(const QString& file) {
  if (TroubleShown()) return;
  // Set before the box opens: events handled while it is open may write again.
  TroubleShown() = true;
  Attempt([&] {
    ui().ShowMessage(nullptr, SettingsTroubleText(WhyStoreFails(file)), AppTitle(), Buttons::Ok,
                     Icon::Warning);
  });
}

}  // namespace

QString SettingsTroubleText(const QString& why) {
  return QStringLiteral("Your choices cannot be saved: ") + why + QStringLiteral(".\r\r") +
         QStringLiteral(
             "The windows go on with the values you see, and runs use them, but they are lost "
             "when the program ends.");
}

void ResetSettingsRunStateForTest() {
  Unsaved().clear();
  TroubleShown() = false;
}

std::function<void(const QString& key, const QString& value)> SetSettingsWriteObserverForTest(
    std::function<void(const QString& key, const QString& value)> observer) {
  return std::exchange(WriteObserver(), std::move(observer));
}

QString SettingsFilePath() { return OpenStore()->fileName(); }

QString ReadSetting(const QString& key, const QString& defaultValue) {
  if (const auto kept = Unsaved().constFind(key); kept != Unsaved().cend()) return *kept;
  const auto store = OpenStore();
  // The status also reports changes of this run that Qt still holds and cannot
  // write, while the file itself reads well: what Qt has read is still good.
  // A file that cannot be read at all leaves Qt with no keys, so the default.
  if (store->status() != QSettings::NoError) TellTroubleOnce(store->fileName());
  return store->value(key, defaultValue).toString();
}

void WriteSetting(const QString& key, const QString& value) {
  const auto store = OpenStore();
  store->setValue(key, value);
  store->sync();  // QSettings writes through a temporary file and renames it
  if (store->status() != QSettings::NoError) {
    Unsaved().insert(key, value);
    TellTroubleOnce(store->fileName());
    return;
  }
  Unsaved().remove(key);
  // The store may hold the user's folder names and texts: only the user reads
  // it, and its folder keeps others out of the moment before the file's own
  // permissions are set.
  const QString folder = QFileInfo(store->fileName()).absolutePath();
  QFile::setPermissions(folder,
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  QFile::setPermissions(store->fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  if (WriteObserver()) WriteObserver()(key, value);
}

QString BoolText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

bool TextToBool(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0) return true;
  if (trimmed.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0) return false;
  bool isNumber = false;
  const double number = trimmed.toDouble(&isNumber);
  if (isNumber) return number != 0.0;
  throw Failure(Text::kTypeMismatch);
}

bool ReadBoolSetting(const QString& key, bool defaultValue) {
  return TextToBool(ReadSetting(key, defaultValue ? QStringLiteral("1") : QStringLiteral("0")));
}

void WriteBoolSetting(const QString& key, bool value) { WriteSetting(key, BoolText(value)); }

}  // namespace vm
