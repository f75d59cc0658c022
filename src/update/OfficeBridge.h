#pragma once
// The office objects the windows' batch run calls, in the order and shape of
// the office's own object model. The program presents them over any document
// engine (EngineBridge.h); tests record the calls. Every call blocks until it
// is done; a refusal throws vm::Failure with a description.
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "engine/Engine.h"

namespace vm::bridge {

// A property value as the office passes it: nothing, a boolean, a 16-bit
// integer or a text.
using Any = std::variant<std::monostate, bool, std::int16_t, QString>;

struct PropertyValue {
  QString Name;
  Any Value;
};
// An array of records; an empty slot stands for a null reference.
using PropertyValues = std::vector<std::optional<PropertyValue>>;

class Object {
 public:
  virtual ~Object() = default;
};

class Frame : public Object {};

class Controller : public Object {
 public:
  virtual std::shared_ptr<Frame> getFrame() = 0;
};

// Reads "Title", "Subject", "KeyWords" and "Description" as texts.
class DocumentInfo : public Object {
 public:
  virtual Any getPropertyValue(const QString& name) = 0;
};

class Document : public Object {
 public:
  virtual std::shared_ptr<Controller> getCurrentController() = 0;
  virtual std::shared_ptr<DocumentInfo> getDocumentInfo() = 0;
  virtual void close(bool deliverOwnership) = 0;
};

class Desktop : public Object {
 public:
  virtual std::shared_ptr<Document> loadComponentFromURL(const QString& url,
                                                         const QString& targetFrame,
                                                         std::int16_t searchFlags,
                                                         const PropertyValues& arguments) = 0;
};

// ".uno:SetDocumentProperties" and ".uno:SaveAs" are the commands the run uses.
class Dispatcher : public Object {
 public:
  virtual Any executeDispatch(const std::shared_ptr<Frame>& frame, const QString& command,
                              const QString& targetFrame, std::int16_t searchFlags,
                              const PropertyValues& arguments) = 0;
};

// The office's services by their roles: the desktop that loads documents,
// the dispatch helper that carries out commands, and the empty name-and-value
// record.
class ServiceManager : public Object {
 public:
  virtual std::shared_ptr<Desktop> createDesktop() = 0;
  virtual std::shared_ptr<Dispatcher> createDispatchHelper() = 0;
  virtual PropertyValue newPropertyValue() = 0;
};

class OfficeBridge {
 public:
  virtual ~OfficeBridge() = default;
  // Fails when the office cannot be reached.
  virtual std::shared_ptr<ServiceManager> CreateServiceManager() = 0;
  // How long the run waits after saving before it closes the document.
  virtual double PauseAfterSaveSeconds() const = 0;
  // Blocks until every save made so far is on disk and tells each that
  // failed on the way (its description names its file); a run is done only
  // after this.
  virtual std::vector<engine::LateFailure> FinishSaves() { return {}; }
  // Ends whatever the bridge started (an office process); called at program exit.
  virtual void Shutdown() {}
};

// The bridge the windows' run uses: the office objects over the chosen
// engine (engines::CurrentEngine). Tests that record the run's calls install
// their own.
OfficeBridge& bridge();
std::unique_ptr<OfficeBridge> SetBridge(std::unique_ptr<OfficeBridge> replacement);

}  // namespace vm::bridge
