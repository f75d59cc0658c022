#pragma once
// The words the user reads, other than the captions of the two windows' own
// controls (those stand in each window's table of controls) and the error
// tags (ErrorTags.h). They keep the wording, spelling and line breaks of the
// first release, which users and support know: "\r" is a line break in a
// message box, as it was there.
#include <QString>

namespace vm::Text {

// Main window
// The file list's only column, also the name a screen reader gives the list.
inline const QString kFileListColumn = QStringLiteral("Calc File(s)");
inline const QString kFileListHint = QStringLiteral(
    "Drag and drop files here. Double-click item to remove it. Move | line to right and out of "
    "window to reveal full names.");
// "Help": followed by the contact page's address.
inline const QString kHelpBeforeContactPage =
    QStringLiteral("Questions? Please contact Team Kelvarin at ");
// "Next" and Start with an empty list.
inline const QString kNoFilesAdded = QStringLiteral("No files added.");
// A folder scan met files whose names are not text: they are named, not listed.
inline const QString kNamesNotText = QStringLiteral(
    "%1 file(s) were left out: their names are not valid UTF-8 text, so the list cannot hold "
    "them. Rename them to add them:");
// The same for folders, which the scan cannot enter: their files are left out too.
inline const QString kFolderNamesNotText = QStringLiteral(
    "%1 folder(s) were left out with the files in them: their names are not valid UTF-8 text, "
    "so the list cannot hold their files. Rename them to add their files:");
inline const QString kNamesNotTextMore = QStringLiteral("…and %1 more.");
inline const QString kAddFilesTitle =
    QStringLiteral("Add File(s) - Hold Ctrl to select multiple files");
inline const QString kAddFilesFilter = QStringLiteral("OpenOffice Calc Files (*.ods;*.ots)");
// The filter with "All document kinds" ticked (the patterns are many, and the
// dialog shows the description alone).
inline const QString kAddAllKindsFilter =
    QStringLiteral("OpenDocument and Office Open XML Documents");
// The main window's check box that widens what the commands and drops take
// from spreadsheets to every kind of document the program changes.
inline const QString kAllKindsChoice = QStringLiteral("All document kinds");
inline const QString kAllKindsHint = QStringLiteral(
    "Add Calc File(s) and Add All Calc File(s) In Folder also take text documents, "
    "presentations, drawings and the other OpenDocument and Office Open XML kinds.");
inline const QString kTooManyFiles = QStringLiteral(
    "You've selected too many files to add.\r\rPlease try adding via the \"Add All\" button.");

// After "Load Sample/Example Files" has added the samples.
inline const QString kOpenSampleFolder = QStringLiteral(
    "Would you like this software to open the folder where these sample files are stored (so "
    "that you can view them before working with them)?");

// Both folder pickers: "Add All Calc File(s) In Folder" and the output folder's "...".
inline const QString kSelectFolder = QStringLiteral("Please select folder:");

// Property window
// The progress bar's text before a run, shown again when a run ends.
inline const QString kProgressBarIdle = QStringLiteral("Progress Bar");
// The progress bar's text while a file is worked on, followed by its name.
inline const QString kProcessingBeforeFileName = QStringLiteral("Processing: ");
// Start with an output folder that is not there.
inline const QString kOutputFolderMissing =
    QStringLiteral("Folder does not exist. Please select another folder.");
// A run that stopped at a failure of the output folder, after the failure's
// own words: how many files were left, from the one that failed on.
inline const QString kRunStoppedOneFileNotDone =
    QStringLiteral("The run was stopped: 1 file was not done.");
inline const QString kRunStoppedFilesNotDone =
    QStringLiteral("The run was stopped: %1 files were not done.");
// The end of a run, once every output is on disk.
inline const QString kDone = QStringLiteral("Done.");

// Undo. %1 says why the journal cannot be written.
inline const QString kJournalUnwritable =
    QStringLiteral("%1\r\rNothing has been changed yet. Go on without a way to undo this run?");
// "Undo Last Run" with no run kept, or every kept run undone already.
inline const QString kNothingToUndo = QStringLiteral("There is no run to undo.");
// What undo did: the run, the files put back and the files removed; then
// the lists that follow, each under its heading.
inline const QString kUndoDone =
    QStringLiteral("Run %1 undone: %2 file(s) put back, %3 file(s) removed.");
inline const QString kUndoLeftAlone = QStringLiteral("Left alone, changed since the run:");
inline const QString kUndoFailed = QStringLiteral("Not put back:");
// The command that made a run, as the list of runs shows it.
inline const QString kWindowsRun = QStringLiteral("Start Changing Properties");

// The preview of a run ("Preview…" in the property window).
inline const QString kPreviewCaption = QStringLiteral("Preview");
inline const QString kPreviewTable = QStringLiteral("Files and what the run does to them");
inline const QString kPreviewFile = QStringLiteral("File");
inline const QString kPreviewNow = QStringLiteral("%1 now");          // %1: Title, Subject, ...
inline const QString kPreviewNew = QStringLiteral("%1 to be saved");  // %1: Title, Subject, ...
inline const QString kPreviewOutput = QStringLiteral("Saved as");
inline const QString kPreviewStatus = QStringLiteral("Status");
inline const QString kPreviewReading = QStringLiteral("Reading…");
inline const QString kPreviewWillChange = QStringLiteral("Will change");
inline const QString kPreviewNoChange = QStringLiteral("No change");
inline const QString kPreviewRefused = QStringLiteral("Will be refused");
inline const QString kPreviewNeedsOffice = QStringLiteral("Needs the office");
inline const QString kPreviewReplacesFile = QStringLiteral("Replaces an existing file");
// What the run also writes, beyond the table's columns: the author, and each
// custom property set or removed.
inline const QString kPreviewSetsAuthor = QStringLiteral("author “%1”");
inline const QString kPreviewSetsCustom = QStringLiteral("%1 “%2”");
inline const QString kPreviewRemovesCustom = QStringLiteral("%1 removed");
inline const QString kPreviewShowAll = QStringLiteral("All files");
inline const QString kPreviewFilter = QStringLiteral("Show");
inline const QString kPreviewProgress = QStringLiteral("Files read");
inline const QString kPreviewCopy = QStringLiteral("Copy Table");
inline const QString kPreviewStart = QStringLiteral("Start");
inline const QString kPreviewClose = QStringLiteral("Close");
// What a screen reader says of a value the run changes, which the eye sees
// marked by colour and bold.
inline const QString kPreviewChangedCell = QStringLiteral("changed by the run");
// A new value typed into the preview for one file.
inline const QString kPreviewOwnCell = QStringLiteral("typed for this file");

// The window with the properties beyond the first release's four.
inline const QString kMoreButton = QStringLiteral("More Properties…");
inline const QString kMoreCaption = QStringLiteral("More Properties");
inline const QString kMoreAuthor = QStringLiteral("Author");
inline const QString kMoreDoNotChange = QStringLiteral("Do not change");
inline const QString kMoreChangeTo = QStringLiteral("Change to:");
inline const QString kMoreKeywords = QStringLiteral("Keywords");
inline const QString kMoreAddKeywords = QStringLiteral("Add:");
inline const QString kMoreAddKeywordsName = QStringLiteral("Keywords to add");
inline const QString kMoreRemoveKeywords = QStringLiteral("Remove:");
inline const QString kMoreRemoveKeywordsName = QStringLiteral("Keywords to remove");
inline const QString kMoreFromFile =
    QStringLiteral("Make the texts from each file: {stem}, {name} and {folder} stand for its own");
inline const QString kMoreCustom = QStringLiteral("Custom properties");
inline const QString kMoreCustomName = QStringLiteral("Name");
inline const QString kMoreCustomType = QStringLiteral("Type");
inline const QString kMoreCustomValue = QStringLiteral("Value");
inline const QString kMoreCustomRemoveType = QStringLiteral("(remove)");
inline const QString kMoreAddProperty = QStringLiteral("Add Property");
inline const QString kMoreRemoveProperty = QStringLiteral("Remove Property");
inline const QString kMoreClose = QStringLiteral("Close");

// The preview's table to and from a file, with the command line's columns.
inline const QString kPreviewExport = QStringLiteral("Export Table…");
inline const QString kPreviewImport = QStringLiteral("Import Table…");
inline const QString kExportTitle = QStringLiteral("Export Table");
inline const QString kImportTitle = QStringLiteral("Import Table");
inline const QString kTableSpreadsheetFilter = QStringLiteral("Spreadsheet");
inline const QString kTableImportFilter = QStringLiteral("Spreadsheet or CSV table");
inline const QString kExportFailed = QStringLiteral("The table could not be saved: %1");
inline const QString kImportUnlisted = QStringLiteral(
    "%1 row(s) of the table name files that are not in the list; they were passed over.");
// Start in the preview after the list or the choices changed since it was read.
inline const QString kPreviewOutdated = QStringLiteral(
    "The list or the choices have changed since this preview was made. It has been made again; "
    "check it and press Start once more.");

// The error box: its caption and the line after the step label, followed by
// the support address.
inline const QString kErrorBoxCaption = QStringLiteral("Application Error");
inline const QString kErrorBoxEmailUs =
    QStringLiteral("Please email screenshot of this message to ");

// Start-up without an office; %1 is the support address. "Woud" is misspelt
// in the text users know, and stays so.
inline const QString kOfficeMissing = QStringLiteral(
    "Error 214878392\r\n\r\n"
    "OpenOffice is required to run this software. It is not installed on this computer.\r\r"
    "Woud you like to open this site now?\r\n\r\n"
    "(If you think this error is a mistake and you have OpenOffice installed, please email a "
    "screenshot of this error message and a screenshot of the OpenOffice 'About' window to %1)");

// Failure descriptions shown in the error box, in the words of the first
// release's run-time errors, which support recognises.
inline const QString kIndexOutOfBounds = QStringLiteral("Index out of bounds");
inline const QString kInvalidArgument = QStringLiteral("Invalid procedure call or argument");
inline const QString kTypeMismatch = QStringLiteral("Type mismatch");
inline const QString kPathNotFound = QStringLiteral("Path not found");
inline const QString kObjectNotSet =
    QStringLiteral("Object variable or With block variable not set");
inline const QString kInvalidPicture = QStringLiteral("Invalid picture");
inline const QString kFileAccessError = QStringLiteral("Path/File access error");
// Anything that is no failure of ours and carries no description.
inline const QString kDivisionByZero = QStringLiteral("Division by zero");
inline const QString kUnknownError = QStringLiteral("Unknown error");

}  // namespace vm::Text
