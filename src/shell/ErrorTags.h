#pragma once
// The error tags: the fixed text that names the failing command in the error
// box, in front of "at line" and the step label. Users and support quote them,
// so they keep the window, handler and module names of the first release
// ("Form1" is the main window, "Form2" the property window, "PushButtonN_Click"
// a button's click handler) and never follow our own renames.
#include <QString>

namespace vm::ErrorTag {

// Main window
inline const QString kStartUp = QStringLiteral("in Tessary2021/08/31.Form1.Form_Load ");
inline const QString kAddFiles = QStringLiteral("in Tessary2021/08/31.Form1.PushButton1_Click ");
inline const QString kNext = QStringLiteral("in Tessary2021/08/31.Form1.PushButton2_Click ");
inline const QString kHelp = QStringLiteral("in Tessary2021/08/31.Form1.PushButton3_Click ");
inline const QString kAddFolder = QStringLiteral("in Tessary2021/08/31.Form1.PushButton4_Click ");
inline const QString kClearList = QStringLiteral("in Tessary2021/08/31.Form1.PushButton8_Click ");
inline const QString kLoadSamples = QStringLiteral("in Tessary2021/08/31.Form1.PushButton9_Click ");
// Our own, not one of the first release: a failing drop reports under a tag
// of the same form that names the list's drop event.
inline const QString kDrop = QStringLiteral("in Tessary2021/08/31.Form1.ListView1_OLEDragDrop ");
// Our own too: "Undo Last Run" from the list's menu or Ctrl+Z, so that a run
// can be taken back after a restart without listing a file first.
inline const QString kMainUndoLastRun =
    QStringLiteral("in Tessary2021/08/31.Form1.mnuUndoLastRun_Click ");

// Property window
inline const QString kPropertyWindowLoad = QStringLiteral("in Tessary2021/08/31.Form2.Form_Load ");
inline const QString kStart = QStringLiteral("in Tessary2021/08/31.Form2.PushButton1_Click ");
inline const QString kBack = QStringLiteral("in Tessary2021/08/31.Form2.PushButton2_Click ");
inline const QString kBrowseOutputFolder =
    QStringLiteral("in Tessary2021/08/31.Form2.PushButton4_Click ");
// Our own, of the same form: the buttons this program added ("Preview…" is
// PushButton5, "Undo Last Run" PushButton6).
inline const QString kPreview = QStringLiteral("in Tessary2021/08/31.Form2.PushButton5_Click ");
inline const QString kUndoLastRun = QStringLiteral("in Tessary2021/08/31.Form2.PushButton6_Click ");

// The folder scan (ListSearchableFolders) is the one tag with another project
// word and a module in place of a window.
inline const QString kFolderScan =
    QStringLiteral("in DorvikTitle2021/08/31.AddFolder.GetSubDirectories2016 ");

}  // namespace vm::ErrorTag
