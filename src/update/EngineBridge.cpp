/*
 * Adapts a document engine to the office-style interfaces the batch run calls. A desktop loads a
 * file into one OpenDocument, which its document wrapper, controller, frame and information object
 * all share. A dispatcher takes a frame and applies the property or save command to the engine
 * document behind it. Every object made from one bridge shares one BridgeState, which holds the
 * engine getter and the pause recorded by the last load. bridge() builds a default bridge over
 * engines::CurrentEngine on first use, and SetBridge swaps in another one and hands back the old
 * one.
 */
#include "update/EngineBridge.h"

#include "engine/FailureTexts.h"
#include "engine/LocalPath.h"
#include "engines/EngineChoice.h"
#include "shell/Failure.h"
#include "undo/RunJournal.h"

namespace vm::bridge {
namespace {

using Property = engine::Property;

// What the bridge shares between its objects: the engine, and the pause the
// document opened last asks for.
struct BridgeState {
  // Called on each use rather than stored as an engine reference, so the engine it returns is
  // looked up anew every time.
  std::function<engine::Engine&()> engine;
  // Starts at zero and is set back to zero at the start of each load, so it only holds a value
  // once a load has succeeded.
  double pauseAfterSave = 0;
};

// One open document; the document, its controller, frame and information
// object all share it.
struct OpenDocument {
  // Empty after close(); from then on get() throws, through whichever wrapper asks.
  std::unique_ptr<engine::Document> document;
  engine::Document& get() const {
    if (!document) throw Failure(engine::DocumentClosedText());
    return *document;
  }
};
using Shared = std::shared_ptr<OpenDocument>;

// The names the office's document information and its properties command
// use, matched without regard to case as the office matches them.
std::optional<Property> PropertyNamed(const QString& name) {
  // Example: "keywords" matches "KeyWords" and gives Keywords, "description" gives Comments, and
  // "Author" matches nothing and gives nullopt.
  static const std::pair<const char*, Property> names[] = {{"Title", Property::Title},
                                                           {"Subject", Property::Subject},
                                                           {"KeyWords", Property::Keywords},
                                                           {"Description", Property::Comments}};
  for (const auto& [text, property] : names)
    if (name.compare(QLatin1String(text), Qt::CaseInsensitive) == 0) return property;
  return std::nullopt;
}

// Null when the value holds any other alternative; each caller either turns that into a Failure or
// ignores it.
const QString* TextOf(const Any& value) { return std::get_if<QString>(&value); }

// ".uno:SetDocumentProperties": the four texts; the other records (user data,
// auto-reload) are the office's own settings, which no engine changes.
void SetProperties(engine::Document& document, const PropertyValues& records) {
  static const QString prefix = QStringLiteral("Properties.");
  engine::Changes changes;
  for (const std::optional<PropertyValue>& record : records) {
    // Null records and records without the "Properties." prefix (matched without case), such as
    // "UserData", are passed over.
    if (!record || !record->Name.startsWith(prefix, Qt::CaseInsensitive)) continue;
    // Example: "Properties.KeyWords" minus its prefix is "KeyWords", which gives Keywords;
    // "Properties.Author" gives nullopt and is skipped.
    const std::optional<Property> property = PropertyNamed(record->Name.mid(prefix.size()));
    if (!property) continue;
    const QString* text = TextOf(record->Value);
    // A known property with a value that is not text fails the whole call before Apply, so none of
    // the other records is written either.
    if (!text) throw Failure(QStringLiteral("The record %1 needs a text value.").arg(record->Name));
    // When two records name the same property, the later one wins.
    changes[*property] = *text;
  }
  // All changes are applied in one call after every record has been checked; if no record matched,
  // Apply gets an empty set.
  document.Apply(changes);
}

// ".uno:SaveAs" with "URL" and "FilterName": a spreadsheet is all any engine
// writes.
void SaveAs(engine::Document& document, const PropertyValues& records) {
  const QString* url = nullptr;
  const QString* filter = nullptr;
  // If a name appears more than once, the last record wins; a URL whose value is not text leaves
  // url null, and that fails below.
  for (const std::optional<PropertyValue>& record : records) {
    if (!record) continue;
    if (record->Name.compare(QLatin1String("URL"), Qt::CaseInsensitive) == 0)
      url = TextOf(record->Value);
    if (record->Name.compare(QLatin1String("FilterName"), Qt::CaseInsensitive) == 0)
      filter = TextOf(record->Value);
  }
  if (!url) throw Failure(QStringLiteral("Saving needs the record URL with a text."));
  // A missing FilterName is accepted; only a filter that is present and is not "calc8" fails.
  if (filter && *filter != QLatin1String("calc8"))
    throw Failure(
        QStringLiteral("Only spreadsheets are saved (filter calc8), not with the filter %1.")
            .arg(*filter));
  // The URL is turned into a local path before the engine sees it.
  const QString target = engine::LocalPathOfUrl(*url);
  document.SaveAs(target, engine::SaveKind::Spreadsheet);
}

class EngineFrame final : public Frame {
 public:
  explicit EngineFrame(Shared document) : document(std::move(document)) {}
  // The dispatcher reaches the engine document only through this pointer, which stays fixed for
  // the frame's life.
  const Shared document;
};

class EngineController final : public Controller {
 public:
  explicit EngineController(Shared document)
      : frame_(std::make_shared<EngineFrame>(std::move(document))) {}
  // Returns the same frame object on every call.
  std::shared_ptr<Frame> getFrame() override { return frame_; }

 private:
  std::shared_ptr<EngineFrame> frame_;
};

class EngineDocumentInfo final : public DocumentInfo {
 public:
  explicit EngineDocumentInfo(Shared document) : document_(std::move(document)) {}
  Any getPropertyValue(const QString& name) override {
    const std::optional<Property> property = PropertyNamed(name);
    if (!property)
      throw Failure(QStringLiteral("The document information has no property %1.").arg(name));
    // Reads the document's whole property set and picks out the one asked for; it throws if the
    // document has been closed.
    return document_->get().Read()[*property];
  }

 private:
  Shared document_;
};

class EngineDocument final : public Document {
 public:
  explicit EngineDocument(Shared document)
      : document_(std::move(document)),
        controller_(std::make_shared<EngineController>(document_)) {}
  std::shared_ptr<Controller> getCurrentController() override {
    // Called only so that a closed document throws here instead of handing out its controller.
    document_->get();
    return controller_;
  }
  std::shared_ptr<DocumentInfo> getDocumentInfo() override {
    document_->get();
    // A new information object is made on each call, but they all share the same OpenDocument.
    return std::make_shared<EngineDocumentInfo>(document_);
  }
  void close(bool) override {
    if (!document_->document) throw Failure(engine::AlreadyClosedText());
    // Releases the file at once, whoever still holds the frame.
    const std::unique_ptr<engine::Document> document = std::move(document_->document);
    document->Close();
  }

 private:
  Shared document_;
  std::shared_ptr<EngineController> controller_;
};

class EngineDesktop final : public Desktop {
 public:
  explicit EngineDesktop(std::shared_ptr<BridgeState> state) : state_(std::move(state)) {}
  // The frame name, search flags and load arguments are not used; only the URL matters.
  std::shared_ptr<Document> loadComponentFromURL(const QString& url, const QString&, std::int16_t,
                                                 const PropertyValues&) override {
    // A file that did not open leaves the office nothing to finish.
    state_->pauseAfterSave = 0;
    auto document = std::make_shared<OpenDocument>();
    // If Open throws, the reset above leaves the pause at zero and no document is returned.
    document->document = state_->engine().Open(engine::LocalPathOfUrl(url));
    state_->pauseAfterSave = document->document->PauseAfterSaveSeconds();
    return std::make_shared<EngineDocument>(document);
  }

 private:
  std::shared_ptr<BridgeState> state_;
};

class EngineDispatcher final : public Dispatcher {
 public:
  explicit EngineDispatcher(std::shared_ptr<BridgeState> state) : state_(std::move(state)) {}
  Any executeDispatch(const std::shared_ptr<Frame>& frame, const QString& command, const QString&,
                      std::int16_t, const PropertyValues& arguments) override {
    // Only frames made by this bridge are accepted; a null frame or a frame of any other kind
    // fails.
    const auto* engineFrame = dynamic_cast<const EngineFrame*>(frame.get());
    if (!engineFrame) throw Failure(QStringLiteral("There is no document frame to work on."));
    // Throws if the document behind the frame has already been closed.
    engine::Document& document = engineFrame->document->get();
    // Command names are compared without case; the target frame name and search flags are ignored.
    if (command.compare(QLatin1String(".uno:SetDocumentProperties"), Qt::CaseInsensitive) == 0) {
      SetProperties(document, arguments);
    } else if (command.compare(QLatin1String(".uno:SaveAs"), Qt::CaseInsensitive) == 0) {
      SaveAs(document, arguments);
    } else {
      throw Failure(QStringLiteral("The command %1 is not carried out here.").arg(command));
    }
    // On success the result is always an empty value.
    return {};
  }

 private:
  std::shared_ptr<BridgeState> state_;
};

class EngineServiceManager final : public ServiceManager {
 public:
  explicit EngineServiceManager(std::shared_ptr<BridgeState> state) : state_(std::move(state)) {}
  std::shared_ptr<Desktop> createDesktop() override {
    // Each call makes a new desktop that shares this bridge's state.
    return std::make_shared<EngineDesktop>(state_);
  }
  std::shared_ptr<Dispatcher> createDispatchHelper() override {
    return std::make_shared<EngineDispatcher>(state_);
  }
  // Returns a default-constructed record, which the caller fills in.
  PropertyValue newPropertyValue() override { return {}; }

 private:
  std::shared_ptr<BridgeState> state_;
};

class EngineBridge final : public OfficeBridge {
 public:
  explicit EngineBridge(std::function<engine::Engine&()> engine)
      : state_(std::make_shared<BridgeState>()) {
    // This single state is shared by every service manager, desktop and dispatcher that the bridge
    // creates.
    state_->engine = std::move(engine);
  }
  // Nothing to reach yet: an engine that needs an office starts it when the
  // first file needs it.
  std::shared_ptr<ServiceManager> CreateServiceManager() override {
    return std::make_shared<EngineServiceManager>(state_);
  }
  // The pause the document opened last asks for after its save: an office
  // may still be busy with the file.
  double PauseAfterSaveSeconds() const override { return state_->pauseAfterSave; }
  std::vector<engine::LateFailure> FinishSaves() override {
    return state_->engine().FinishSaves();
  }
  void Shutdown() override { state_->engine().Shutdown(); }

 private:
  std::shared_ptr<BridgeState> state_;
};

std::unique_ptr<OfficeBridge>& Current() {
  // Function-local static: it stays empty until bridge() or SetBridge fills it.
  static std::unique_ptr<OfficeBridge> current;
  return current;
}

}  // namespace

std::unique_ptr<OfficeBridge> MakeEngineBridge(std::function<engine::Engine&()> engine) {
  return std::make_unique<EngineBridge>(std::move(engine));
}

OfficeBridge& bridge() {
  // The default bridge is built on first use and kept for every later call.
  if (!Current())
    Current() = MakeEngineBridge([]() -> engine::Engine& { return engines::CurrentEngine(); });
  return *Current();
}

std::unique_ptr<OfficeBridge> SetBridge(std::unique_ptr<OfficeBridge> replacement) {
  // Returns the previous bridge, which may be null; passing null makes the next bridge() call
  // build a new default.
  std::unique_ptr<OfficeBridge> previous = std::move(Current());
  Current() = std::move(replacement);
  return previous;
}

}  // namespace vm::bridge
