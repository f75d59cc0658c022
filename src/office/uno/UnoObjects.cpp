/*
 * Implements the bridge's object interfaces over a running UNO office. The service manager hands
 * out a desktop or a dispatcher. The desktop loads documents with forced load arguments and
 * registers each one with the session under an id. Document, controller, frame and info wrappers
 * each hold the shared session, so it outlives them. UNO calls run inside OfficeSession::Call. The
 * dispatcher carries out only two commands: it sets document properties through the properties
 * object, and it saves by storeToURL into a temporary file that StoreThroughTemporary puts in
 * place.
 */
#include "office/uno/UnoObjects.h"

#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/UpdateDocMode.hpp>
#include <com/sun/star/document/XDocumentProperties.hpp>
#include <com/sun/star/document/XDocumentPropertiesSupplier.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/util/XCloseable.hpp>

#include <QFileInfo>
#include <QUrl>
#include <optional>

#include "office/uno/LockFiles.h"
#include "office/uno/PropertyRecords.h"
#include "office/uno/SafeStore.h"
#include "office/uno/UnoConvert.h"

namespace vm::office {
namespace {

namespace uno = css::uno;
using uno::Reference;
using uno::UNO_QUERY_THROW;

// Thrown by the dispatcher when it is given no frame.
const QString kNotSet = QStringLiteral("Object variable or With block variable not set");

// A URL that is not a local file gives an empty path, which callers use to skip file-system
// checks.
QString LocalPath(const QString& url) {
  const QUrl parsed(url);
  return parsed.isLocalFile() ? parsed.toLocalFile() : QString();
}

// The members are public so that UnoDispatcher can reach the session and frame after a
// dynamic_cast.
class UnoFrame final : public Frame {
 public:
  UnoFrame(std::shared_ptr<OfficeSession> session, Reference<css::frame::XFrame> frame)
      : session(std::move(session)), frame(std::move(frame)) {}
  const std::shared_ptr<OfficeSession> session;
  const Reference<css::frame::XFrame> frame;
};

class UnoController final : public Controller {
 public:
  UnoController(std::shared_ptr<OfficeSession> session,
                Reference<css::frame::XController> controller)
      : session_(std::move(session)), controller_(std::move(controller)) {}

  std::shared_ptr<Frame> getFrame() override {
    auto frame = session_->Call({}, [&] { return controller_->getFrame(); });
    // An empty reference becomes a Failure here, so a caller never gets a frame that wraps
    // nothing.
    if (!frame.is()) throw Failure(QStringLiteral("The document's window has no frame."));
    return std::make_shared<UnoFrame>(session_, frame);
  }

 private:
  std::shared_ptr<OfficeSession> session_;
  Reference<css::frame::XController> controller_;
};

class UnoDocumentInfo final : public DocumentInfo {
 public:
  UnoDocumentInfo(std::shared_ptr<OfficeSession> session,
                  Reference<css::document::XDocumentProperties> properties)
      : session_(std::move(session)), properties_(std::move(properties)) {}

  Any getPropertyValue(const QString& name) override {
    // The name is matched without regard to case. Keywords are joined with ", ", the same form
    // SplitKeywords takes apart when they are set. An unknown name throws inside the Call.
    const QString key = name.toLower();
    return session_->Call({}, [&]() -> Any {
      if (key == QLatin1String("title")) return FromOffice(properties_->getTitle());
      if (key == QLatin1String("subject")) return FromOffice(properties_->getSubject());
      if (key == QLatin1String("description")) return FromOffice(properties_->getDescription());
      if (key == QLatin1String("keywords")) {
        QStringList keywords;
        for (const rtl::OUString& keyword : properties_->getKeywords()) keywords << FromOffice(keyword);
        return JoinKeywords(keywords);
      }
      throw Failure(QStringLiteral("The document information has no property ") + name +
                    QLatin1Char('.'));
    });
  }

 private:
  std::shared_ptr<OfficeSession> session_;
  Reference<css::document::XDocumentProperties> properties_;
};

class UnoDocument final : public Document {
 public:
  UnoDocument(std::shared_ptr<OfficeSession> session, Reference<css::lang::XComponent> component,
              int id)
      : session_(std::move(session)), component_(std::move(component)), id_(id) {}

  std::shared_ptr<Controller> getCurrentController() override {
    auto controller = session_->Call({}, [&] {
      // UNO_QUERY_THROW turns a component without XModel into an exception inside the Call.
      return Reference<css::frame::XModel>(component_, UNO_QUERY_THROW)->getCurrentController();
    });
    if (!controller.is()) throw Failure(QStringLiteral("The document has no window."));
    return std::make_shared<UnoController>(session_, controller);
  }

  std::shared_ptr<DocumentInfo> getDocumentInfo() override {
    auto properties = session_->Call({}, [&] {
      return Reference<css::document::XDocumentPropertiesSupplier>(component_, UNO_QUERY_THROW)
          ->getDocumentProperties();
    });
    return std::make_shared<UnoDocumentInfo>(session_, properties);
  }

  void close(bool deliverOwnership) override {
    session_->Call(QStringLiteral("The document could not be closed"), [&] {
      Reference<css::util::XCloseable>(component_, UNO_QUERY_THROW)->close(deliverOwnership);
    });
    // Runs only after the office's close returned; if close throws, Closed is skipped and the id
    // stays registered.
    session_->Closed(id_);
  }

 private:
  std::shared_ptr<OfficeSession> session_;
  Reference<css::lang::XComponent> component_;
  int id_;
};

class UnoDesktop final : public Desktop {
 public:
  UnoDesktop(std::shared_ptr<OfficeSession> session, Reference<css::frame::XDesktop2> desktop)
      : session_(std::move(session)), desktop_(std::move(desktop)) {}

  std::shared_ptr<Document> loadComponentFromURL(const QString& url, const QString& targetFrame,
                                                 std::int16_t searchFlags,
                                                 const PropertyValues& arguments) override {
    const QString path = LocalPath(url);
    // The session is told the local path before the load; for a URL that is not a local file, that
    // path is empty.
    session_->Touched(path);
    const auto loadArguments = LoadArguments(arguments);
    Reference<css::lang::XComponent> component;
    try {
      component = session_->Call({}, [&] {
        return desktop_->loadComponentFromURL(ToOffice(url), ToOffice(targetFrame), searchFlags,
                                              loadArguments);
      });
    } catch (const Failure& failure) {
      // A missing file comes back as "type detection failed".
      if (!path.isEmpty() && !QFileInfo::exists(path)) throw Failure(WhyNotOpened(path));
      // Any other failure, or one for a file that still exists, passes on unchanged.
      throw;
    }
    // A load that returns no component and no exception is reported too; for a local file
    // WhyNotOpened finds the cause.
    if (!component.is())
      throw Failure(path.isEmpty() ? QStringLiteral("The office could not open ") + url
                                   : WhyNotOpened(path));
    // The id is kept by the UnoDocument and given back through Closed when the document is closed.
    const int id =
        session_->Opened(Reference<css::util::XCloseable>(component, uno::UNO_QUERY));
    return std::make_shared<UnoDocument>(session_, component, id);
  }

 private:
  std::shared_ptr<OfficeSession> session_;
  Reference<css::frame::XDesktop2> desktop_;
};

// What ".uno:SetDocumentProperties" sets, done through the document's
// properties object: the dispatch itself also wipes the author, the creation
// date and the editing time, and it brings a headless office down on large
// files.
void SetDocumentProperties(const Reference<css::document::XDocumentProperties>& properties,
                           const PropertyValues& records) {
  // The autoload values are applied after the loop, and only if an AutoReload record came, so
  // record order does not matter. Example: AutoReload False with AutoReloadTime 60 sets 0 seconds
  // and an empty URL; AutoReload True applies 60 and the given URL.
  std::optional<bool> autoReload;
  sal_Int32 autoReloadSeconds = 0;
  QString autoReloadUrl;
  for (const auto& record : records) {
    // Null records are skipped here and in the other loops that read records.
    if (!record) continue;
    const QString key = RecordKey(record->Name);
    const QString text = RecordText(record->Value);
    if (key == QLatin1String("title")) {
      properties->setTitle(ToOffice(text));
    } else if (key == QLatin1String("subject")) {
      properties->setSubject(ToOffice(text));
    } else if (key == QLatin1String("keywords")) {
      std::vector<rtl::OUString> keywords;
      for (const QString& keyword : SplitKeywords(text)) keywords.push_back(ToOffice(keyword));
      properties->setKeywords(ToSequence(keywords));
    } else if (key == QLatin1String("description")) {
      properties->setDescription(ToOffice(text));
    } else if (key == QLatin1String("autoreload")) {
      autoReload = RecordFlag(record->Value);
    } else if (key == QLatin1String("autoreloadtime")) {
      // Text that is not a number gives 0.
      autoReloadSeconds = text.toInt();
    } else if (key == QLatin1String("autoreloadurl")) {
      autoReloadUrl = text;
    } else if (key == QLatin1String("autoreloadframe")) {
      properties->setDefaultTarget(ToOffice(text));
    }
    // UseUserData and DeleteUserData leave the author and the dates as they
    // are, on purpose; other names are ignored as the command ignores them.
  }
  if (autoReload) {
    properties->setAutoloadSecs(*autoReload ? autoReloadSeconds : 0);
    properties->setAutoloadURL(ToOffice(*autoReload ? autoReloadUrl : QString()));
  }
}

class UnoDispatcher final : public Dispatcher {
 public:
  Any executeDispatch(const std::shared_ptr<Frame>& frame, const QString& command,
                      const QString&, std::int16_t, const PropertyValues& arguments) override {
    if (!frame) throw Failure(kNotSet);
    // Only frames made by this bridge carry a session; any other frame fails as a type mismatch.
    const auto* unoFrame = dynamic_cast<const UnoFrame*>(frame.get());
    if (!unoFrame) throw Failure(QStringLiteral("Type mismatch"));
    OfficeSession& session = *unoFrame->session;
    // Command names are matched without regard to case.
    const QString name = command.toLower();
    if (name == QLatin1String(".uno:setdocumentproperties")) {
      session.Call(QStringLiteral("The document properties could not be set"), [&] {
        SetDocumentProperties(
            Reference<css::document::XDocumentPropertiesSupplier>(Model(*unoFrame), UNO_QUERY_THROW)
                ->getDocumentProperties(),
            arguments);
      });
      return {};
    }
    if (name == QLatin1String(".uno:saveas")) {
      SaveAs(*unoFrame, arguments);
      return {};
    }
    throw Failure(QStringLiteral("This office bridge does not carry out ") + command +
                  QLatin1Char('.'));
  }

 private:
  static Reference<css::frame::XModel> Model(const UnoFrame& frame) {
    const auto controller = frame.frame->getController();
    // A frame without a controller and a controller without a model both give the same failure.
    const auto model = controller.is() ? controller->getModel() : Reference<css::frame::XModel>();
    if (!model.is()) throw Failure(QStringLiteral("The frame holds no document."));
    return model;
  }

  // What ".uno:SaveAs" does, through the document's own store call: the
  // result counts, and a failed save is reported instead of passing silently.
  static void SaveAs(const UnoFrame& frame, const PropertyValues& arguments) {
    // The URL record names the destination. Every other record goes to storeToURL unchanged, with
    // its name as given.
    QString url;
    std::vector<css::beans::PropertyValue> storeArguments;
    for (const auto& record : arguments) {
      if (!record) continue;
      if (record->Name.compare(QLatin1String("URL"), Qt::CaseInsensitive) == 0)
        url = RecordText(record->Value);
      else
        storeArguments.push_back(Record(ToOffice(record->Name), ToOffice(record->Value)));
    }
    if (url.isEmpty()) throw Failure(QStringLiteral("The save command names no URL."));
    const QString path = LocalPath(url);
    // Checked before any office call, so a remote URL fails without touching the document.
    if (path.isEmpty())
      throw Failure(QStringLiteral("The document can only be saved to a local file: ") + url);
    const auto model = frame.session->Call({}, [&] { return Model(frame); });
    // The source file's size serves as the expected size for the disk-space diagnosis; it is 0
    // when the document has no local location.
    const QString source =
        LocalPath(frame.session->Call({}, [&] { return FromOffice(model->getURL()); }));
    // A copy, not a move of the document: the office then takes no lock on the
    // temporary file, and the source stays the document's location.
    StoreThroughTemporary(
        {path, source.isEmpty() ? 0 : QFileInfo(source).size()}, [&](const QString& temporary) {
          frame.session->Touched(temporary);
          // FullyEncoded percent-encodes spaces and other characters, so the temporary path
          // reaches the office as a valid URL.
          const QString temporaryUrl = QUrl::fromLocalFile(temporary).toString(QUrl::FullyEncoded);
          frame.session->Call(QStringLiteral("The document could not be saved to ") + path, [&] {
            Reference<css::frame::XStorable>(model, UNO_QUERY_THROW)
                ->storeToURL(ToOffice(temporaryUrl), ToSequence(storeArguments));
          });
        });
  }
};

class UnoServiceManager final : public ServiceManager {
 public:
  explicit UnoServiceManager(std::shared_ptr<OfficeSession> session)
      : session_(std::move(session)) {}

  std::shared_ptr<Object> createInstance(const QString& serviceName) override {
    // Service names are compared exactly, with case.
    if (serviceName == QLatin1String("com.sun.star.frame.Desktop")) {
      auto desktop = session_->Call(QStringLiteral("The office's desktop could not be created"),
                                    [&] { return css::frame::Desktop::create(session_->Context()); });
      return std::make_shared<UnoDesktop>(session_, desktop);
    }
    // The two commands the run sends are carried out through the documents'
    // own calls: the office's dispatches are unsafe in a headless office.
    if (serviceName == QLatin1String("com.sun.star.frame.DispatchHelper"))
      return std::make_shared<UnoDispatcher>();
    throw Failure(QStringLiteral("This office bridge cannot create ") + serviceName +
                  QLatin1Char('.'));
  }

  PropertyValue Bridge_GetStruct(const QString& typeName) override {
    // Only PropertyValue is known; a default-constructed value comes back, to be filled by the
    // caller.
    if (typeName != QLatin1String("com.sun.star.beans.PropertyValue"))
      throw Failure(QStringLiteral("This office bridge has no structure ") + typeName +
                    QLatin1Char('.'));
    return {};
  }

 private:
  std::shared_ptr<OfficeSession> session_;
};

}  // namespace

std::shared_ptr<ServiceManager> MakeServiceManager(std::shared_ptr<OfficeSession> session) {
  return std::make_shared<UnoServiceManager>(std::move(session));
}

uno::Sequence<css::beans::PropertyValue> LoadArguments(const PropertyValues& given) {
  // These four are always set. A caller's record with the same name, in any case, is dropped, and
  // these are appended last. Example: given ReadOnly and hidden=false, the result is ReadOnly,
  // then Hidden true, AsTemplate false, macros never run, no link updates.
  const std::pair<const char*, uno::Any> ours[] = {
      {"Hidden", uno::Any(true)},
      {"AsTemplate", uno::Any(false)},
      {"MacroExecutionMode", uno::Any(css::document::MacroExecMode::NEVER_EXECUTE)},
      {"UpdateDocMode", uno::Any(css::document::UpdateDocMode::NO_UPDATE)},
  };
  std::vector<css::beans::PropertyValue> arguments;
  for (const auto& record : given) {
    if (!record) continue;
    const bool overridden = std::any_of(std::begin(ours), std::end(ours), [&](const auto& own) {
      return record->Name.compare(QLatin1String(own.first), Qt::CaseInsensitive) == 0;
    });
    if (!overridden) arguments.push_back(Record(ToOffice(record->Name), ToOffice(record->Value)));
  }
  for (const auto& [name, value] : ours)
    arguments.push_back(Record(rtl::OUString::createFromAscii(name), value));
  return ToSequence(arguments);
}

QString WhyNotOpened(const QString& localPath) {
  // The causes are checked in order: a missing file, then a lock file naming its owner, then a
  // generic message.
  if (!QFileInfo::exists(localPath))
    return QStringLiteral("The file does not exist: ") + localPath;
  // Documents of ours are closed before the next one opens: a lock is foreign.
  if (const auto owner = LockOwnerOf(localPath)) {
    return QStringLiteral("The file is open in another office (locked by %1 on %2): %3")
        .arg(owner->user, owner->host, localPath);
  }
  return QStringLiteral(
             "The office could not open the file as a spreadsheet (it may be damaged, "
             "password-protected or of another kind): ") +
         localPath;
}

}  // namespace vm::office
