/*
 * Works out the selection buffer length the file dialog would need and shows the multi-select
 * dialog. AddFilesByDialog runs each step through Steps under the kAddFiles tag, copies the title
 * and filter from offered, and refuses a selection needing more than kDialogBufferLength before
 * anything is appended. Chosen paths reach appendFile with native separators.
 */
#include "app/AddFiles.h"

#include <QDir>
#include <QFileInfo>

#include "gather/NormalizePath.h"
#include "shell/AppTitle.h"
#include "shell/ErrorBox.h"
#include "shell/ErrorTags.h"
#include "shell/Texts.h"
#include "shell/Ui.h"

namespace vm {

qsizetype SelectionBufferLengthNeeded(const QStringList& paths) {
  if (paths.size() == 1) return paths.front().size();
  qsizetype length = 0;
  for (const QString& path : paths) {
    const QFileInfo info(path);
    // Example: "/a/b/x.ods" and "/a/b/yy.ods" give the folder "/a/b" (4), then 1+5 and 1+6, for 17
    // in all.
    length = qMax(length, info.path().size());  // the folder, once
  }
  for (const QString& path : paths) length += 1 + QFileInfo(path).fileName().size();
  return length;
}

void AddFilesByDialog(QWidget* owner, const OpenFilesRequest& offered,
                      const std::function<void(const QString&)>& appendFile) {
  Steps steps(ErrorTag::kAddFiles);
  OpenFilesRequest request;
  steps.Run(100, [] {});  // the file name starts empty on every showing
  steps.Run(104, [&] { request.title = offered.title; });
  steps.Run(106, [&] {
    request.filterDescription = offered.filterDescription;
    request.patterns = offered.patterns;
  });
  QStringList chosen;
  steps.Run(108, [&] { chosen = ui().OpenFiles(owner, request); });
  // An empty selection needs length 0, so it passes here and is dropped just below.
  if (SelectionBufferLengthNeeded(chosen) > kDialogBufferLength) {
    ShowMessageBox(owner, Text::kTooManyFiles);
    return;
  }
  if (chosen.isEmpty()) return;  // cancelled: nothing added, nothing shown
  // A single file is appended without NormalizePath; only several files are rebuilt from folder
  // and name and normalized.
  if (chosen.size() == 1) {
    steps.Run(118, [&] { appendFile(QDir::toNativeSeparators(chosen.front())); });
    return;
  }
  for (const QString& path : chosen) {
    QString joined;
    steps.Run(128, [&] {
      const QFileInfo info(path);
      joined = QDir::toNativeSeparators(info.path()) + QDir::separator() + info.fileName();
    });
    steps.Run(130, [&] { joined = NormalizePath(joined); });
    steps.Run(132, [&] { appendFile(joined); });
  }
}

}  // namespace vm
