// The property window's controls, one row each: what the window builds,
// restores and saves. Positions and sizes are {left, top, width, height} in
// twips, inside the container.
#include "update/PropertyWindow.h"

namespace vm {

namespace SK = SettingsKey;
using PW = PropertyWindow;

const char* const PropertyWindow::kWindowName = "Form2";

// One row to a control reads as the table it is, so the formatter leaves it.
// clang-format off

const PropertyWindow::FrameRow PropertyWindow::kFrameRows[5] = {
    {"Frame1", "Title",                       {120, 120, 4440, 1095}},
    {"Frame2", "Subject",                     {120, 1260, 4440, 855}},
    {"Frame7", "Keywords",                    {120, 2160, 4440, 855}},
    {"Frame8", "Comments",                    {4680, 120, 4440, 2900}},
    {"Frame9", "Save Results To This Folder", {120, 3060, 9000, 810}},
};

// member, objectName, caption, setting, frame, choice, place, tab index, loading step.
// Within a frame the tab indices run from top to bottom, as the options are read.
// In the Comments frame "Do not change" sits at the bottom, under the tall box.
const PropertyWindow::OptionRow PropertyWindow::kOptionRows[9] = {
    {&PW::titleUseFileName_, "Option1", "Use filename as title", SK::kTitleUseFileName,
     Container::TitleFrame, Choice::UseFileName, {240, 720, 2415, 255}, 6, 124},
    {&PW::titleDoNotChange_, "Option2", "Do not change", SK::kTitleDoNotChange,
     Container::TitleFrame, Choice::DoNotChange, {240, 480, 1575, 255}, 5, 122},
    {&PW::titleChangeTo_, "Option3", "Change to:", SK::kTitleChangeTo,
     Container::TitleFrame, Choice::ChangeTo, {240, 240, 1575, 255}, 4, 126},

    {&PW::subjectChangeTo_, "Option4", "Change to:", SK::kSubjectChangeTo,
     Container::SubjectFrame, Choice::ChangeTo, {240, 240, 1575, 255}, 7, 128},
    {&PW::subjectDoNotChange_, "Option5", "Do not change", SK::kSubjectDoNotChange,
     Container::SubjectFrame, Choice::DoNotChange, {240, 480, 1575, 255}, 8, 130},

    {&PW::keywordsDoNotChange_, "Option14", "Do not change", SK::kKeywordsDoNotChange,
     Container::KeywordsFrame, Choice::DoNotChange, {240, 480, 1575, 255}, 12, 132},
    {&PW::keywordsChangeTo_, "Option15", "Change to:", SK::kKeywordsChangeTo,
     Container::KeywordsFrame, Choice::ChangeTo, {240, 240, 1575, 255}, 11, 134},

    {&PW::commentsDoNotChange_, "Option16", "Do not change", SK::kCommentsDoNotChange,
     Container::CommentsFrame, Choice::DoNotChange, {240, 2520, 1575, 255}, 16, 136},
    {&PW::commentsChangeTo_, "Option17", "Change to:", SK::kCommentsChangeTo,
     Container::CommentsFrame, Choice::ChangeTo, {240, 300, 1575, 255}, 15, 138},
};

// member, objectName, setting, accessible name, frame, place, tab index. The
// accessible name tells a screen reader which property a box holds.
const PropertyWindow::TextRow PropertyWindow::kPropertyTextRows[4] = {
    {&PW::titleText_, "Text1", SK::kTitleText, "Title",
     Container::TitleFrame, {1920, 240, 2295, 345}, 0},
    {&PW::subjectText_, "Text2", SK::kSubjectText, "Subject",
     Container::SubjectFrame, {1920, 240, 2295, 345}, 1},
    {&PW::keywordsText_, "Text7", SK::kKeywordsText, "Keywords",
     Container::KeywordsFrame, {1920, 240, 2295, 345}, 10},
    {&PW::commentsText_, "Text8", SK::kCommentsText, "Comments",
     Container::CommentsFrame, {1920, 300, 2295, 2145}, 14},
};

const PropertyWindow::TextRow PropertyWindow::kOutputFolderRow = {
    &PW::outputFolderText_, "Text13", SK::kOutputFolder, "Output folder",
    Container::OutputFolderFrame, {240, 300, 7800, 345}, 21};

// member, handler, objectName, caption, container, place, tab index.
// "Preview…", "Undo Last Run" and "More Properties…" are this program's own,
// in rows of their own under the first release's controls, which keep their
// places; they come last in the focus order.
const PropertyWindow::ButtonRow PropertyWindow::kButtonRows[6] = {
    {&PW::backButton_, &PW::onBackClicked, "PushButton2", "< Back",
     Container::Window, {120, 4530, 4440, 405}, 18},
    {&PW::startButton_, &PW::onStartClicked, "PushButton1", "Start Changing Properties",
     Container::Window, {4680, 4530, 4440, 405}, 19},
    {&PW::browseOutputFolderButton_, &PW::onBrowseOutputFolderClicked, "PushButton4", "...",
     Container::OutputFolderFrame, {8160, 300, 600, 345}, 22},
    {&PW::previewButton_, &PW::onPreviewClicked, "PushButton5", "Preview…",
     Container::Window, {120, 5040, 4440, 405}, 23},
    {&PW::undoButton_, &PW::onUndoLastRunClicked, "PushButton6", "Undo Last Run",
     Container::Window, {4680, 5040, 4440, 405}, 24},
    {&PW::moreButton_, &PW::onMorePropertiesClicked, "PushButton7", "More Properties…",
     Container::Window, {120, 5550, 4440, 405}, 25},
};

const PropertyWindow::ProgressBarRow PropertyWindow::kProgressBarRow = {
    "ProgressBar1", "Progress", {120, 4000, 9000, 405}, 17};

// clang-format on

QList<PropertyWindow::PlacedControl> PropertyWindow::PlacedControls() {
  const auto containerName = [](Container in) {
    return QString::fromLatin1(in == Container::Window ? kWindowName
                                                       : kFrameRows[int(in)].objectName);
  };
  const auto text = [](const char* utf8) { return QString::fromUtf8(utf8); };
  QList<PlacedControl> placed;
  for (const FrameRow& row : kFrameRows)
    placed.append({text(row.objectName), text(kWindowName), text(row.caption)});
  for (const OptionRow& row : kOptionRows)
    placed.append({text(row.objectName), containerName(row.in), text(row.caption)});
  for (const TextRow& row : kPropertyTextRows)
    placed.append({text(row.objectName), containerName(row.in), {}});
  placed.append({text(kOutputFolderRow.objectName), containerName(kOutputFolderRow.in), {}});
  for (const ButtonRow& row : kButtonRows)
    placed.append({text(row.objectName), containerName(row.in), text(row.caption)});
  placed.append({text(kProgressBarRow.objectName), text(kWindowName), {}});
  return placed;
}

}  // namespace vm
