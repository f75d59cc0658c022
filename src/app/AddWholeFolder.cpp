/*
 * Lets the user pick a folder, stores it as the last folder, and appends every file beneath it
 * that matches the patterns while the hourglass pointer shows. Names that are not text are
 * gathered through two callbacks and reported in one box after the scan. Each step runs through
 * Steps under the kAddFolder tag.
 */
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

void AddWholeFolder(QWidget* owner, WindowPointer& pointer, const QStringList& patterns,
                    const std::function<void(const QString&)>& appendFile) {
  Steps steps(ErrorTag::kAddFolder);
  steps.Run(100, [] {});  // the patterns come from the window's choice of kinds
  QString lastFolder;
  steps.Run(102, [&] { lastFolder = ReadSetting(SettingsKey::kLastFolder, QString()); });
  QString chosen;
  steps.Run(104, [&] { chosen = BrowseForFolder(owner, Text::kSelectFolder, lastFolder); });
  // An empty choice ends here, before the setting is written, so the remembered folder stays as it
  // was.
  if (steps.Test(106, [&] { return chosen.isEmpty(); })) return;
  // Stored before the scan, so the choice survives even a scan that fails.
  steps.Run(108, [&] { WriteSetting(SettingsKey::kLastFolder, chosen); });
  steps.Run(110, [&] { pointer.Set(PointerState::Hourglass); });
  QStringList leftOutFiles, leftOutFolders;
  steps.Run(112, [&] {
    AddFolderFiles(
        chosen, patterns, appendFile,
        [&](const QByteArray& path) { leftOutFiles << ShownBytes(path); },
        [&](const QByteArray& path) { leftOutFolders << ShownBytes(path); });
  });
  steps.Run(114, [&] { pointer.Set(PointerState::Default); });
  // The box comes only after the pointer is back to default.
  if (!leftOutFiles.isEmpty() || !leftOutFolders.isEmpty())
    steps.Run(116, [&] { ShowMessageBox(owner, LeftOutNamesText(leftOutFiles, leftOutFolders)); });
}

}  // namespace vm
