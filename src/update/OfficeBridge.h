#pragma once
// The objects the batch run calls on the office. One implementation talks to a
// real office over UNO; another changes the packages in-process. Every call
// blocks until it is done; a refusal throws vm::Failure with a description.
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace vm::office {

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

class ServiceManager : public Object {
 public:
  // "com.sun.star.frame.Desktop" gives a Desktop, "com.sun.star.frame.DispatchHelper"
  // a Dispatcher.
  virtual std::shared_ptr<Object> createInstance(const QString& serviceName) = 0;
  // "com.sun.star.beans.PropertyValue" gives an empty record.
  virtual PropertyValue Bridge_GetStruct(const QString& typeName) = 0;
};

class OfficeBridge {
 public:
  virtual ~OfficeBridge() = default;
  // Fails when the office cannot be reached.
  virtual std::shared_ptr<ServiceManager> CreateServiceManager() = 0;
  // How long the run waits after saving before it closes the document.
  virtual double PauseAfterSaveSeconds() const = 0;
  // Ends whatever the bridge started (an office process); called at program exit.
  virtual void Shutdown() {}
};

// The bridge the program uses; tests install their own.
OfficeBridge& bridge();
std::unique_ptr<OfficeBridge> SetBridge(std::unique_ptr<OfficeBridge> replacement);

}  // namespace vm::office
