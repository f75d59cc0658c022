/*
 * Carries out the office-bridge calls without any office. A service manager makes a Desktop and a
 * DispatchHelper. The Desktop loads a local package into a shared OpenDocument, and the dispatcher
 * runs SetDocumentProperties and SaveAs on the document behind a frame. A document, its
 * controller's frame and each information object hold the same OpenDocument, so closing the
 * document makes every later use through any of them fail. Any other service, command or structure
 * name throws a Failure.
 */
#include "office/builtin/BuiltinBridge.h"

#include <QFileInfo>
#include <QUrl>
#include <utility>

#include "office/builtin/MetaXml.h"
#include "office/builtin/OdfPackage.h"
#include "office/builtin/XmlTree.h"
#include "shell/Failure.h"

namespace vm::office {
namespace {

using builtin::MetaProperty;
using builtin::MetaXml;
using builtin::OdfPackage;

// What one opened document is; the document, its controller, frame and
// information object all share it.
struct OpenDocument {
  // The local path the document was loaded from.
  QString path;
  // Null once the document is closed; properties() tests this, not meta.
  std::unique_ptr<OdfPackage> package;
  // Set whenever package is set, since Load fills both or throws.
  std::optional<MetaXml> meta;

  MetaXml& properties() {
    if (!package) throw Failure(QStringLiteral("The document has been closed."));
    return *meta;
  }
};
using Shared = std::shared_ptr<OpenDocument>;

QString LocalPath(const QString& url) {
  const QUrl parsed(url);
  if (!parsed.isLocalFile())
    throw Failure(QStringLiteral("The built-in engine reaches only local files, not \"%1\".").arg(url));
  return parsed.toLocalFile();
}

Shared Load(const QString& url) {
  auto document = std::make_shared<OpenDocument>();
  document->path = LocalPath(url);
  // Failures from opening the package pass out as they are; only the meta parsing below is
  // reworded.
  document->package = OdfPackage::OpenFile(document->path);
  const std::optional<QByteArray>& meta = document->package->metaXml();
  try {
    // A package without meta gets an empty one at the package's own ODF version. A parse failure
    // is thrown again naming the file.
    document->meta = meta ? MetaXml::Parse(*meta) : MetaXml::Empty(document->package->odfVersion());
  } catch (const Failure& failure) {
    throw Failure(QStringLiteral("The file \"%1\" cannot be opened: %2.")
                      .arg(QFileInfo(document->path).fileName(), builtin::Inner(failure.description())));
  }
  return document;
}

// Matches exactly the names MetaPropertyName gives the four properties. Any other name gives
// nullopt.
std::optional<MetaProperty> PropertyNamed(const QString& name) {
  for (MetaProperty property : {MetaProperty::Title, MetaProperty::Subject, MetaProperty::Keywords,
                                MetaProperty::Description})
    if (name == builtin::MetaPropertyName(property)) return property;
  return std::nullopt;
}

// Null unless the value holds a text.
const QString* TextOf(const Any& value) { return std::get_if<QString>(&value); }

// ".uno:SetDocumentProperties": the four texts this engine keeps; the other
// records (user data, auto-reload) change nothing in the package. All or
// nothing: a text that cannot be stored leaves every property as it was.
void SetProperties(OpenDocument& document, const PropertyValues& records) {
  static const QString prefix = QStringLiteral("Properties.");
  std::vector<std::pair<MetaProperty, QString>> changes;
  // Null records, records without the prefix and unknown property names are skipped. A known name
  // with a non-text value throws before anything is set.
  for (const std::optional<PropertyValue>& record : records) {
    if (!record || !record->Name.startsWith(prefix)) continue;
    const std::optional<MetaProperty> property = PropertyNamed(record->Name.mid(prefix.size()));
    if (!property) continue;
    const QString* text = TextOf(record->Value);
    if (!text) throw Failure(QStringLiteral("The record %1 needs a text value.").arg(record->Name));
    MetaXml::CheckStorable(*property, *text);
    changes.emplace_back(*property, *text);
  }
  // Reached only after every record passed, so a failing record changes nothing. With duplicate
  // names the later record is set last and wins.
  MetaXml& meta = document.properties();
  for (const auto& [property, text] : changes) meta.set(property, text);
}

// ".uno:SaveAs" with "URL" and "FilterName"; this engine writes spreadsheets
// only.
void SaveAs(OpenDocument& document, const PropertyValues& records) {
  const QString* url = nullptr;
  const QString* filter = nullptr;
  // The last URL or FilterName record wins. A later URL record whose value is not text leaves url
  // null, so saving throws.
  for (const std::optional<PropertyValue>& record : records) {
    if (!record) continue;
    if (record->Name == QLatin1String("URL")) url = TextOf(record->Value);
    if (record->Name == QLatin1String("FilterName")) filter = TextOf(record->Value);
  }
  if (!url) throw Failure(QStringLiteral("Saving needs the record URL with a text."));
  // A missing filter is accepted; a given one must be "calc8".
  if (filter && *filter != QLatin1String("calc8"))
    throw Failure(QStringLiteral("The built-in engine saves spreadsheets only (filter calc8), not "
                                 "with the filter %1.")
                      .arg(*filter));
  const QString target = LocalPath(*url);
  MetaXml& meta = document.properties();
  // The meta is serialized only when it changed; otherwise nullopt is passed.
  document.package->SaveFile(target, meta.changed() ? std::optional(meta.Serialize()) : std::nullopt);
}

class BuiltinFrame final : public Frame {
 public:
  explicit BuiltinFrame(Shared document) : document_(std::move(document)) {}
  OpenDocument& document() const { return *document_; }

 private:
  Shared document_;
};

class BuiltinController final : public Controller {
 public:
  // The frame is made once, so getFrame returns the same one each time.
  explicit BuiltinController(Shared document)
      : frame_(std::make_shared<BuiltinFrame>(std::move(document))) {}
  std::shared_ptr<Frame> getFrame() override { return frame_; }

 private:
  std::shared_ptr<BuiltinFrame> frame_;
};

class BuiltinDocumentInfo final : public DocumentInfo {
 public:
  explicit BuiltinDocumentInfo(Shared document) : document_(std::move(document)) {}
  // Answers Title, Subject, Keywords and Description; other names throw, and so does a closed
  // document.
  Any getPropertyValue(const QString& name) override {
    const std::optional<MetaProperty> property = PropertyNamed(name);
    if (!property)
      throw Failure(QStringLiteral("The document information has no property %1.").arg(name));
    return document_->properties().value(*property);
  }

 private:
  Shared document_;
};

class BuiltinDocument final : public Document {
 public:
  // controller_ reads document_ after the move. This works only because document_ is declared
  // before controller_ and so is initialized first.
  explicit BuiltinDocument(Shared document)
      : document_(std::move(document)), controller_(std::make_shared<BuiltinController>(document_)) {}
  std::shared_ptr<Controller> getCurrentController() override {
    // Called only for its throw on a closed document.
    document_->properties();
    return controller_;
  }
  std::shared_ptr<DocumentInfo> getDocumentInfo() override {
    document_->properties();
    return std::make_shared<BuiltinDocumentInfo>(document_);
  }
  void close(bool) override {
    // A second close throws rather than passing silently.
    if (!document_->package) throw Failure(QStringLiteral("The document has already been closed."));
    // Releases the source file at once, whoever still holds the frame.
    document_->package.reset();
    document_->meta.reset();
  }

 private:
  Shared document_;
  std::shared_ptr<BuiltinController> controller_;
};

class BuiltinDesktop final : public Desktop {
 public:
  // The frame, flags and arguments are ignored; only the URL is used.
  std::shared_ptr<Document> loadComponentFromURL(const QString& url, const QString&, std::int16_t,
                                                 const PropertyValues&) override {
    return std::make_shared<BuiltinDocument>(Load(url));
  }
};

class BuiltinDispatcher final : public Dispatcher {
 public:
  Any executeDispatch(const std::shared_ptr<Frame>& frame, const QString& command, const QString&,
                      std::int16_t, const PropertyValues& arguments) override {
    // Frames not made by this engine, including null, are refused.
    const auto* builtinFrame = dynamic_cast<const BuiltinFrame*>(frame.get());
    if (!builtinFrame) throw Failure(QStringLiteral("There is no document frame to work on."));
    if (command == QLatin1String(".uno:SetDocumentProperties"))
      SetProperties(builtinFrame->document(), arguments);
    else if (command == QLatin1String(".uno:SaveAs"))
      SaveAs(builtinFrame->document(), arguments);
    else
      throw Failure(QStringLiteral("The built-in engine does not carry out %1.").arg(command));
    // Both commands answer an empty value.
    return {};
  }
};

class BuiltinServiceManager final : public ServiceManager {
 public:
  std::shared_ptr<Object> createInstance(const QString& serviceName) override {
    // Each call makes a new object; neither keeps state between calls.
    if (serviceName == QLatin1String("com.sun.star.frame.Desktop"))
      return std::make_shared<BuiltinDesktop>();
    if (serviceName == QLatin1String("com.sun.star.frame.DispatchHelper"))
      return std::make_shared<BuiltinDispatcher>();
    throw Failure(QStringLiteral("The built-in engine has no service %1.").arg(serviceName));
  }
  PropertyValue Bridge_GetStruct(const QString& typeName) override {
    // Only this one structure name is known, and it gives a default PropertyValue.
    if (typeName != QLatin1String("com.sun.star.beans.PropertyValue"))
      throw Failure(QStringLiteral("The built-in engine has no structure %1.").arg(typeName));
    return {};
  }
};

class BuiltinBridge final : public OfficeBridge {
 public:
  // Nothing to reach: the engine is part of the program.
  std::shared_ptr<ServiceManager> CreateServiceManager() override {
    // A new, stateless manager for each call.
    return std::make_shared<BuiltinServiceManager>();
  }
  // A save is complete and on disk when it returns.
  double PauseAfterSaveSeconds() const override { return 0; }
};

}  // namespace

std::unique_ptr<OfficeBridge> MakeBuiltinBridge() { return std::make_unique<BuiltinBridge>(); }

}  // namespace vm::office
