/*
 * Stands in for the office bridge in tests, so a batch run can be driven without an office and
 * checked afterwards. FakeBridgeScope owns a FakeOffice and installs a FakeBridge over it, putting
 * the previous bridge back when the scope ends. The bridge hands out a service manager, which
 * makes a desktop and a dispatcher. Each load on the desktop makes a Doc, and the document,
 * controller, frame and info objects built from that load all share it, so a property set by
 * dispatch is what a later read or SaveAs sees. Every fake holds a reference to the one
 * FakeOffice, which both sets up failures and collects the log, the counts and the saved
 * properties.
 */
#pragma once
// A recording office for the batch run's unit tests: documents are property
// maps keyed by URL, the two commands act on them, and every call is logged.
#include <QStringList>
#include <functional>
#include <map>
#include <utility>
#include <memory>
#include <set>

#include "shell/Failure.h"
#include "update/OfficeBridge.h"

namespace vm::test {

using Properties = std::map<QString, QString>;  // Title, Subject, KeyWords, Description

// Shared by every fake of one scope: the fields above the log are set by a test before the run,
// and the ones below are filled in by the fakes.
struct FakeOffice {
  // What the office holds before the run, by URL; a URL missing here opens as
  // a document with empty properties unless it is unopenable.
  std::map<QString, Properties> files;
  // URLs whose load throws "Cannot open"; this is checked before files is consulted.
  std::set<QString> unopenable;
  // When false, CreateServiceManager throws and the service manager count stays unchanged.
  bool reachable = true;
  // Only reported through PauseAfterSaveSeconds; nothing in the fakes waits.
  double pause = 0;
  // What the bridge's FinishSaves gives back (and then forgets).
  std::vector<engine::LateFailure> lateFailures;
  // From this save on (counted from 0) the output folder refuses every file.
  int folderFailsFromSave = -1;
  // From this save on the undo journal cannot be written.
  int journalFailsFromSave = -1;
  // Counts FinishSaves calls, including ones that return no failures.
  int finishes = 0;

  // What happened.
  QStringList calls;
  // The argument list of each SetDocumentProperties dispatch, recorded before any record is
  // applied, so a dispatch that then throws on a non-text value still appears here.
  std::vector<bridge::PropertyValues> propertyDispatches;
  // Holds only saves that passed both failure checks, and its size is the save number compared
  // with the two thresholds. With folderFailsFromSave at 1, the first save is kept and the second
  // throws; because a failed save adds nothing, the size stays 1 and each later save throws too.
  std::vector<bridge::PropertyValues> saveDispatches;
  // The document's properties at save time, keyed by the text of the first argument; a second save
  // to the same URL replaces the first.
  std::map<QString, Properties> saved;  // by URL
  int serviceManagers = 0;
  // Raised by each FakeDocument made and lowered only by its first close, so a document that is
  // never closed leaves it above zero.
  int openDocuments = 0;

  void Log(const QString& call) { calls << call; }
};

namespace fake {

// Thrown by a dispatch that is given a null frame.
inline const QString kNotSet = QStringLiteral("Object variable or With block variable not set");

// The state of one opened document, shared by the objects made from it; once it is closed,
// property reads, dispatches and a further close all throw.
struct Doc {
  QString url;
  Properties properties;
  bool closed = false;
};

// Only carries the Doc; the dispatcher static_casts each frame it gets to this type to reach the
// document.
class FakeFrame final : public bridge::Frame {
 public:
  explicit FakeFrame(std::shared_ptr<Doc> doc) : doc(std::move(doc)) {}
  std::shared_ptr<Doc> doc;
};

class FakeController final : public bridge::Controller {
 public:
  FakeController(FakeOffice& office, std::shared_ptr<Doc> doc)
      : office_(office), doc_(std::move(doc)) {}
  // Each call makes a new frame, and all of them point at the same Doc.
  std::shared_ptr<bridge::Frame> getFrame() override {
    office_.Log(QStringLiteral("getFrame"));
    return std::make_shared<FakeFrame>(doc_);
  }

 private:
  FakeOffice& office_;
  std::shared_ptr<Doc> doc_;
};

class FakeInfo final : public bridge::DocumentInfo {
 public:
  FakeInfo(FakeOffice& office, std::shared_ptr<Doc> doc) : office_(office), doc_(std::move(doc)) {}
  // Reading through operator[] adds an empty value for a name not yet present, so an unknown name
  // reads as an empty string rather than failing.
  bridge::Any getPropertyValue(const QString& name) override {
    office_.Log(QStringLiteral("getPropertyValue ") + name);
    if (doc_->closed) throw Failure(QStringLiteral("Document closed"));
    return doc_->properties[name];
  }

 private:
  FakeOffice& office_;
  std::shared_ptr<Doc> doc_;
};

class FakeDocument final : public bridge::Document {
 public:
  FakeDocument(FakeOffice& office, std::shared_ptr<Doc> doc)
      : office_(office), doc_(std::move(doc)) {
    ++office_.openDocuments;
  }
  std::shared_ptr<bridge::Controller> getCurrentController() override {
    office_.Log(QStringLiteral("getCurrentController"));
    return std::make_shared<FakeController>(office_, doc_);
  }
  std::shared_ptr<bridge::DocumentInfo> getDocumentInfo() override {
    office_.Log(QStringLiteral("getDocumentInfo"));
    return std::make_shared<FakeInfo>(office_, doc_);
  }
  // The ownership flag is only logged. The first close marks the Doc and lowers the open count; a
  // second close throws.
  void close(bool deliverOwnership) override {
    office_.Log(QStringLiteral("close ") +
                (deliverOwnership ? QStringLiteral("true") : QStringLiteral("false")));
    if (doc_->closed) throw Failure(QStringLiteral("Document closed"));
    doc_->closed = true;
    --office_.openDocuments;
  }

 private:
  FakeOffice& office_;
  std::shared_ptr<Doc> doc_;
};

class FakeDesktop final : public bridge::Desktop {
 public:
  explicit FakeDesktop(FakeOffice& office) : office_(office) {}
  std::shared_ptr<bridge::Document> loadComponentFromURL(
      const QString& url, const QString& target, std::int16_t flags,
      const bridge::PropertyValues& args) override {
    office_.Log(QStringLiteral("load %1 %2 %3 %4").arg(url, target).arg(flags).arg(args.size()));
    // As the office does, an empty URL opens nothing.
    if (url.isEmpty() || office_.unopenable.count(url))
      throw Failure(QStringLiteral("Cannot open ") + url);
    // Each load makes a fresh Doc, so loading one URL twice gives two documents with separate
    // properties and closed flags.
    auto doc = std::make_shared<Doc>();
    doc->url = url;
    // A copy of the office's entry, which operator[] creates empty for an unknown URL; edits to
    // the document never reach files, only saved.
    doc->properties = office_.files[url];
    return std::make_shared<FakeDocument>(office_, doc);
  }

 private:
  FakeOffice& office_;
};

// Any value that does not hold a QString is rejected with a type mismatch.
inline QString Text(const bridge::Any& value) {
  if (const auto* text = std::get_if<QString>(&value)) return *text;
  throw Failure(QStringLiteral("Type mismatch"));
}

class FakeDispatcher final : public bridge::Dispatcher {
 public:
  explicit FakeDispatcher(FakeOffice& office) : office_(office) {}
  bridge::Any executeDispatch(const std::shared_ptr<bridge::Frame>& frame, const QString& command,
                              const QString& target, std::int16_t flags,
                              const bridge::PropertyValues& args) override {
    office_.Log(QStringLiteral("dispatch %1 '%2' %3").arg(command, target).arg(flags));
    if (!frame) throw Failure(kNotSet);
    // Frames passed in must come from FakeController::getFrame, because the cast is unchecked.
    auto& doc = *static_cast<FakeFrame&>(*frame).doc;
    if (doc.closed) throw Failure(QStringLiteral("Document closed"));
    if (command == QLatin1String(".uno:SetDocumentProperties")) {
      office_.propertyDispatches.push_back(args);
      for (const auto& record : args) {
        // Null records and names without the "Properties." prefix are skipped.
        if (!record || !record->Name.startsWith(QLatin1String("Properties."))) continue;
        // Drops the 11-character prefix, so "Properties.Title" becomes "Title"; only the four
        // names below are written, and any other is ignored.
        const QString name = record->Name.mid(11);
        if (name == QLatin1String("Title") || name == QLatin1String("Subject") ||
            name == QLatin1String("KeyWords") || name == QLatin1String("Description"))
          doc.properties[name] = Text(record->Value);
      }
    } else if (command == QLatin1String(".uno:SaveAs")) {
      // The folder check runs first, so when both thresholds are reached the folder failure is the
      // one thrown.
      if (office_.folderFailsFromSave >= 0 &&
          int(office_.saveDispatches.size()) >= office_.folderFailsFromSave)
        throw engine::FolderFailure(QStringLiteral("The folder \"/out\" does not exist."), "/out");
      if (office_.journalFailsFromSave >= 0 &&
          int(office_.saveDispatches.size()) >= office_.journalFailsFromSave)
        throw engine::RunFailure(QStringLiteral("The undo journal cannot be written (x: No space)."));
      office_.saveDispatches.push_back(args);
      // The first argument's value is the target URL.
      office_.saved[Text(args.at(0)->Value)] = doc.properties;
    }
    // Both commands, and any other command, return an empty value; an unknown command is only
    // logged.
    return {};
  }

 private:
  FakeOffice& office_;
};

class FakeServiceManager final : public bridge::ServiceManager {
 public:
  explicit FakeServiceManager(FakeOffice& office) : office_(office) {}
  std::shared_ptr<bridge::Desktop> createDesktop() override {
    office_.Log(QStringLiteral("createDesktop"));
    return std::make_shared<FakeDesktop>(office_);
  }
  std::shared_ptr<bridge::Dispatcher> createDispatchHelper() override {
    office_.Log(QStringLiteral("createDispatchHelper"));
    return std::make_shared<FakeDispatcher>(office_);
  }
  bridge::PropertyValue newPropertyValue() override { return {}; }

 private:
  FakeOffice& office_;
};

class FakeBridge final : public bridge::OfficeBridge {
 public:
  explicit FakeBridge(FakeOffice& office) : office_(office) {}
  std::shared_ptr<bridge::ServiceManager> CreateServiceManager() override {
    if (!office_.reachable) throw Failure(QStringLiteral("ActiveX component can't create object"));
    ++office_.serviceManagers;
    return std::make_shared<FakeServiceManager>(office_);
  }
  double PauseAfterSaveSeconds() const override { return office_.pause; }
  std::vector<engine::LateFailure> FinishSaves() override {
    ++office_.finishes;
    // Hands back the queued late failures and empties the queue, so a second call returns none
    // unless the test queues more.
    return std::exchange(office_.lateFailures, {});
  }

 private:
  FakeOffice& office_;
};

}  // namespace fake

// Installs a FakeBridge over the given office for the scope's lifetime.
class FakeBridgeScope {
 public:
  // office is declared before previous_ and so is built first, which lets the FakeBridge take a
  // reference to it here.
  FakeBridgeScope() : previous_(bridge::SetBridge(std::make_unique<fake::FakeBridge>(office))) {}
  // The previous bridge is put back before office is destroyed, because members are destroyed only
  // after the destructor body has run.
  ~FakeBridgeScope() { bridge::SetBridge(std::move(previous_)); }
  FakeBridgeScope(const FakeBridgeScope&) = delete;
  FakeBridgeScope& operator=(const FakeBridgeScope&) = delete;

  // Public so a test can configure it before the run and inspect it afterwards.
  FakeOffice office;

 private:
  std::unique_ptr<bridge::OfficeBridge> previous_;
};

}  // namespace vm::test
