#include "shell/Settings.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include "shell/Constants.h"
#include "shell/Failure.h"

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

}  // namespace

void SetSettingsWriteObserverForTest(
    std::function<void(const QString& key, const QString& value)> observer) {
  WriteObserver() = std::move(observer);
}

QString SettingsFilePath() { return OpenStore()->fileName(); }

QString ReadSetting(const QString& key, const QString& defaultValue) {
  const auto store = OpenStore();
  if (store->status() != QSettings::NoError)
    throw Failure(QStringLiteral("Cannot read the settings file ") + store->fileName());
  return store->value(key, defaultValue).toString();
}

void WriteSetting(const QString& key, const QString& value) {
  const auto store = OpenStore();
  store->setValue(key, value);
  store->sync();  // QSettings writes through a temporary file and renames it
  if (store->status() != QSettings::NoError)
    throw Failure(QStringLiteral("Cannot write the settings file ") + store->fileName());
  // The store may hold the user's folder names and texts: only the user reads
  // it, and its folder keeps others out of the moment before the file's own
  // permissions are set.
  const QString folder = QFileInfo(store->fileName()).absolutePath();
  QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ExeOwner);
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
  throw Failure(QStringLiteral("Type mismatch"));
}

bool ReadBoolSetting(const QString& key, bool defaultValue) {
  return TextToBool(ReadSetting(key, defaultValue ? QStringLiteral("1") : QStringLiteral("0")));
}

void WriteBoolSetting(const QString& key, bool value) { WriteSetting(key, BoolText(value)); }

}  // namespace vm
