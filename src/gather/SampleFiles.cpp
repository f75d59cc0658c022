/*
 * Records the paths of the files in the sample folder as one scrambled setting, and later reads
 * that setting back to append the samples that still exist. Saving and loading talk only through
 * that setting, so files added to the folder after the list was saved are not loaded.
 */
#include "gather/SampleFiles.h"

#include <QDir>
#include <QUrl>

#include "gather/AddFolder.h"
#include "gather/Scramble.h"
#include "shell/AppTitle.h"
#include "shell/Constants.h"
#include "shell/ErrorBox.h"
#include "shell/ErrorTags.h"
#include "shell/FileTests.h"
#include "shell/Settings.h"
#include "shell/SettingsKeys.h"
#include "shell/Texts.h"
#include "shell/Ui.h"

namespace vm {

QString SampleFolder() { return ProgramFile(kSampleFolder); }

QString SampleListText() {
  // Each name is joined to the folder with a separator, so the recorded paths are full paths.
  const QString prefix = SampleFolder() + QDir::separator();
  QStringList paths;
  for (const QString& name : GetFilesInFolder(SampleFolder(), QStringLiteral("*.*")))
    paths.append(prefix + name);
  return paths.join(QLatin1Char('|'));
}

void SaveSampleList() {
  WriteSetting(SettingsKey::kSampleList, ScrambleText(SampleListText(), kSampleKey));
}

void LoadSampleFiles(QWidget* owner, const std::function<bool(const QString&)>& listContains,
                     const std::function<void(const QString&)>& appendFile) {
  // One guarded run: a failure names the last label passed and skips the rest,
  // the question included.
  Steps steps(ErrorTag::kLoadSamples);
  steps.Run(100, [&] {
    // Absent, the list reads as the word False, which names no file.
    const QString stored = ReadSetting(SettingsKey::kSampleList, BoolText(false));
    steps.Pass(102);
    const QString list = UnscrambleText(stored, kSampleKey);
    steps.Pass(104);
    // Splitting an empty text gives one empty entry, so an empty list is turned into no paths at
    // all.
    const QStringList paths = list.isEmpty() ? QStringList() : list.split(QLatin1Char('|'));
    steps.Pass(106);
    for (const QString& path : paths) {
      // A sample deleted since it was recorded, or one already in the list, is skipped.
      if (PathExists(path) && !listContains(path)) appendFile(path);
    }
    steps.Pass(108);
    // Declining ends the run here; samples already appended stay in the list.
    if (AskYesNo(owner, Text::kOpenSampleFolder) != Answer::Yes) return;
    steps.Pass(110);
    ui().OpenWithDesktop(QUrl::fromLocalFile(SampleFolder() + QDir::separator()));
  });
}

}  // namespace vm
