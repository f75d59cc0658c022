#include "update/BatchRun.h"

#include <QDir>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "engine/EngineFailures.h"
#include "engine/OutputPath.h"
#include "save/SaveFolder.h"
#include "shell/AppTitle.h"
#include "shell/Clock.h"
#include "shell/ErrorBox.h"
#include "shell/ErrorTags.h"
#include "shell/Failure.h"
#include "shell/FileTests.h"
#include "shell/Texts.h"
#include "shell/Yield.h"
#include "update/OfficeBridge.h"
#include "update/OutputGuard.h"
#include "update/UndoLastRun.h"
#include "update/Writer.h"

namespace vm {
namespace {

using bridge::Any;
using bridge::PropertyValues;

const QString& kNotSet = Text::kObjectNotSet;

// Calls through an empty reference fail the way the office's own objects do.
template <typename T>
T& Use(const std::shared_ptr<T>& object) {
  if (!object) throw Failure(kNotSet);
  return *object;
}

// What the office objects of the file in work are.
struct OfficeObjects {
  std::shared_ptr<bridge::ServiceManager> serviceManager;
  std::shared_ptr<bridge::Desktop> desktop;
  std::shared_ptr<bridge::Document> document;
  std::shared_ptr<bridge::Dispatcher> dispatcher;
  std::shared_ptr<bridge::Controller> controller;
  std::shared_ptr<bridge::Frame> frame;
  std::shared_ptr<bridge::DocumentInfo> documentInfo;
};

}  // namespace

void Pause(double seconds) {
  const double start = SecondsSinceMidnight();
  for (;;) {
    const double now = SecondsSinceMidnight();
    double elapsed = now - start;
    if (now < start) elapsed += 86400;
    if (!(elapsed < seconds)) return;
    // Wake up now and then to read the clock again: it is the only judge.
    const double remainingMs = (seconds - elapsed) * 1000;
    WaitForEvents(static_cast<int>(std::clamp(std::ceil(remainingMs), 1.0, 100.0)));
  }
}

void RunBatch(bool& busy, const FileSource& files, const PropertyChoices& choices,
              ProgressDisplay& display, QWidget* owner, const QSet<int>& shownAsRefused) {
  Steps steps(ErrorTag::kStart);
  if (busy) return;  // 100
  steps.Run(102, [&] { busy = true; });

  if (!steps.Test(104, [&] { return files.FileCount() > 0; })) {
    steps.Run(254, [&] { ShowMessageBox(owner, Text::kNoFilesAdded); });
    steps.Run(256, [&] { busy = false; });
    return;
  }
  if (!steps.Test(106, [&] { return IsFolder(choices.OutputFolder()); })) {
    steps.Run(252, [&] { ShowMessageBox(owner, Text::kOutputFolderMissing); });
    steps.Run(256, [&] { busy = false; });
    return;
  }

  // Every file the run replaces is kept first, so the run can be taken back.
  std::unique_ptr<undo::RunJournal> journal;
  if (!StartRunJournal(journal, owner)) {
    steps.Run(256, [&] { busy = false; });
    return;
  }
  const undo::JournalScope journalInForce(journal.get());
  // Every save of the run goes into the output folder as it is now, whatever
  // engine saves it; nothing of the run stays open after it.
  const engine::SaveBatch batch({choices.OutputFolder()});
  const QChar separator = QDir::separator();
  OfficeObjects office;
  // Slots 10 to 17 are never filled and go along as empty references.
  PropertyValues properties(18);
  PropertyValues saveArguments(2);

  OutputGuard outputs;

  int last = 0;
  steps.Run(112, [&] { last = files.FileCount(); });
  // A failure of the output folder itself (gone, read-only, full) would meet
  // every file after it: the run stops there and says so once.
  std::optional<QString> stoppedBy;
  int notDone = 0;
  for (int i = 1; i <= last && !stoppedBy; ++i) {
    // A position the shrunken list no longer has leaves no path to work on.
    QString source;
    steps.Run(114, [&] { source = files.FileAt(i); });
    steps.Run(116, [&] {
      const int count = files.FileCount();
      if (count == 0) throw Failure(Text::kDivisionByZero);
      display.SetProgressValue(static_cast<double>(i) / count * 100);
    });
    steps.Run(118, [&] {
      display.SetProgressText(Text::kProcessingBeforeFileName + GetFileName(source, separator));
    });
    steps.Run(120, [] { Yield(); });
    steps.Run(122, [&] { display.SetHourglass(true); });

    QString fileName, stem, outputPath;
    steps.Run(124, [&] { fileName = GetFileName(source, separator); });
    steps.Run(126, [&] { stem = OutputStem(source, separator); });
    steps.Run(136, [&] { outputPath = OutputPath(choices.OutputFolder(), stem, separator); });
    if (shownAsRefused.contains(i)) continue;
    // The output path is whole (140); before the office is asked for anything
    // (142), make sure saving there loses nothing the run needs or made. A file
    // that would is reported and left alone, and the run goes on.
    const bool mayBeSaved = steps.Run(141, [&] {
      if (const auto refusal = outputs.Refusal(files, i, source, outputPath))
        throw Failure(*refusal);
    });
    if (!mayBeSaved) continue;

    steps.Run(142, [&] { office.serviceManager = bridge::bridge().CreateServiceManager(); });
    steps.Run(144, [&] { office.desktop = Use(office.serviceManager).createDesktop(); });
    // The objects that belong to one document start empty for every file: a
    // failed open must not leave the previous file's frame to be saved under
    // this file's name.
    office.document.reset();
    office.controller.reset();
    office.frame.reset();
    office.documentInfo.reset();
    steps.Run(146, [&] {
      office.document = Use(office.desktop)
                            .loadComponentFromURL(FileUrl(source), QStringLiteral("_blank"), 0, {});
    });
    steps.Run(148, [&] { office.dispatcher = Use(office.serviceManager).createDispatchHelper(); });
    steps.Run(150, [&] { office.controller = Use(office.document).getCurrentController(); });
    steps.Run(152, [&] { office.frame = Use(office.controller).getFrame(); });
    steps.Run(154, [&] { office.documentInfo = Use(office.document).getDocumentInfo(); });
    steps.Run(156, [] { Yield(); });
    steps.Run(158, [] { Yield(); });

    const auto record = [&](int label, std::size_t slot, const QString& name,
                            const std::function<Any()>& value) {
      steps.Run(label, [&] { properties[slot] = MakePropertyValue(name, value()); });
    };
    const auto current = [&](const QString& name) {
      return [&office, name] { return Use(office.documentInfo).getPropertyValue(name); };
    };
    const auto text = [&](Property property) {
      return [&choices, property] { return Any(choices.Text(property)); };
    };

    record(160, 0, QStringLiteral("Properties.UseUserData"), [] { return Any(true); });
    record(162, 1, QStringLiteral("Properties.DeleteUserData"), [] { return Any(false); });

    const QString title = QStringLiteral("Properties.Title");
    if (steps.Test(164, [&] { return choices.UseFileNameAsTitle(); }))
      record(170, 2, title, [&] { return Any(fileName); });
    else if (steps.Test(172, [&] { return choices.ChangeTo(Property::Title); }))
      record(178, 2, title, text(Property::Title));
    else
      record(180, 2, title, current(QStringLiteral("Title")));

    const struct {
      Property property;
      int test;
      std::size_t slot;
      QString record;
      QString info;
    } others[] = {
        {Property::Subject, 182, 3, QStringLiteral("Properties.Subject"),
         QStringLiteral("Subject")},
        {Property::Keywords, 192, 4, QStringLiteral("Properties.KeyWords"),
         QStringLiteral("KeyWords")},
        {Property::Comments, 202, 5, QStringLiteral("Properties.Description"),
         QStringLiteral("Description")},
    };
    for (const auto& other : others) {
      if (steps.Test(other.test, [&] { return choices.ChangeTo(other.property); }))
        record(other.test + 6, other.slot, other.record, text(other.property));
      else
        record(other.test + 8, other.slot, other.record, current(other.info));
    }

    record(212, 6, QStringLiteral("Properties.AutoReload"), [] { return Any(false); });
    record(214, 7, QStringLiteral("Properties.AutoReloadTime"),
           [] { return Any(std::int16_t{0}); });
    record(216, 8, QStringLiteral("Properties.AutoReloadURL"), [] { return Any(QString()); });
    record(218, 9, QStringLiteral("Properties.AutoReloadFrame"), [] { return Any(QString()); });

    steps.Run(220, [&] {
      Use(office.dispatcher)
          .executeDispatch(office.frame, QStringLiteral(".uno:SetDocumentProperties"), QString(), 0,
                           properties);
    });
    steps.Run(222, [&] {
      saveArguments[0] = MakePropertyValue(QStringLiteral("URL"), Any(FileUrl(outputPath)));
    });
    steps.Run(224, [&] {
      saveArguments[1] =
          MakePropertyValue(QStringLiteral("FilterName"), Any(QStringLiteral("calc8")));
    });
    bool folderRefused = false;
    const bool savedAs = steps.Run(226, [&] {
      try {
        Use(office.dispatcher)
            .executeDispatch(office.frame, QStringLiteral(".uno:SaveAs"), QString(), 0,
                             saveArguments);
      } catch (const engine::FolderFailure& failure) {
        folderRefused = true;
        stoppedBy = failure.description();
        notDone = last - i + 1;
      } catch (const engine::RunFailure& failure) {
        folderRefused = true;
        stoppedBy = failure.description();
        notDone = last - i + 1;
      }
    });
    if (savedAs && !folderRefused) outputs.Saved(source, outputPath);
    steps.Run(228, [] { Pause(bridge::bridge().PauseAfterSaveSeconds()); });
    steps.Run(230, [] { Yield(); });
    steps.Run(232, [] { Yield(); });
    steps.Run(234, [&] { Use(office.document).close(true); });
    steps.Run(236, [&] { office.document.reset(); });
  }

  steps.Run(240, [&] { display.SetHourglass(false); });
  steps.Run(242, [&] { display.SetProgressValue(0); });
  steps.Run(244, [&] { display.SetProgressText(Text::kProgressBarIdle); });
  // Saves may still be on their way to the disk: "Done." waits for them, and
  // each that failed late gets its own box first, but for those the output
  // folder refused, which count among the files not done.
  std::vector<engine::LateFailure> lateFailures;
  steps.Run(246, [&] { lateFailures = bridge::bridge().FinishSaves(); });
  std::optional<QString> lateFolderFailure;
  for (const engine::LateFailure& failure : lateFailures) {
    if (failure.folder.isEmpty() && !failure.stopsRun) {
      steps.Run(246, [&] { throw Failure(failure.description); });
      continue;
    }
    ++notDone;
    if (!lateFolderFailure) lateFolderFailure = failure.description;
  }
  if (stoppedBy || lateFolderFailure) {
    steps.Pass(stoppedBy ? 226 : 246);
    steps.Fail(stoppedBy.value_or(lateFolderFailure.value_or(QString())) + QLatin1Char(' ') +
               (notDone == 1 ? Text::kRunStoppedOneFileNotDone
                             : Text::kRunStoppedFilesNotDone.arg(notDone)));
  }
  if (journal) steps.Run(248, [&] { journal->Finish(); });
  // A run that stopped is not done.
  if (!stoppedBy) steps.Run(250, [&] { ShowMessageBox(owner, Text::kDone); });
  steps.Run(256, [&] { busy = false; });
}

}  // namespace vm
