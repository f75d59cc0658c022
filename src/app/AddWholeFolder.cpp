#include "app/AddWholeFolder.h"

#include "gather/AddFolder.h"
#include "gather/BrowseForFolder.h"
#include "gui/Pointer.h"
#include "shell/AppTitle.h"
#include "shell/ErrorBox.h"
#include "shell/ErrorTags.h"
#include "shell/Settings.h"
#include "shell/SettingsKeys.h"
#include "shell/Texts.h"

namespace vm {

void AddWholeFolder(QWidget* owner, WindowPointer& pointer,
                    const std::function<void(const QString&)>& appendFile) {
  Steps steps(ErrorTag::kAddFolder);
  QString pattern;
  steps.Run(100, [&] {
    const QString extension = QStringLiteral("ods");  // templates are not searched for
    pattern = QStringLiteral("*.") + extension;
  });
  QString lastFolder;
  steps.Run(102, [&] { lastFolder = ReadSetting(SettingsKey::kLastFolder, QString()); });
  QString chosen;
  steps.Run(104, [&] { chosen = BrowseForFolder(owner, Text::kSelectFolder, lastFolder); });
  if (steps.Test(106, [&] { return chosen.isEmpty(); })) return;
  // Stored before the scan, so the choice survives even a scan that fails.
  steps.Run(108, [&] { WriteSetting(SettingsKey::kLastFolder, chosen); });
  steps.Run(110, [&] { pointer.Set(PointerState::Hourglass); });
  QStringList leftOut;
  steps.Run(112, [&] {
    AddFolderFiles(chosen, pattern, appendFile,
                   [&](const QByteArray& path) { leftOut << ShownBytes(path); });
  });
  steps.Run(114, [&] { pointer.Set(PointerState::Default); });
  if (!leftOut.isEmpty()) steps.Run(116, [&] { ShowMessageBox(owner, LeftOutNamesText(leftOut)); });
}

}  // namespace vm
