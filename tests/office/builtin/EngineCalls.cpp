/*
 * Opens a spreadsheet through an office bridge's service manager and desktop, sets its title,
 * subject, keywords and description by dispatching the office's document-properties command, and
 * saves it as an ODF spreadsheet; it also reads those four properties back. Open hands both calls
 * the manager, the loaded document and its document info. ChangeProperties closes the document on
 * every way out, thrown failures included, while ReadProperties closes it once the four values are
 * read.
 */
#include "office/builtin/EngineCalls.h"

#include <QUrl>

#include "shell/Failure.h"

namespace vm::test {
namespace {

using namespace office;

template <typename T>
std::shared_ptr<T> As(const std::shared_ptr<Object>& object) {
  auto typed = std::dynamic_pointer_cast<T>(object);
  // A null object fails here the same way as one of the wrong type, since casting a null pointer
  // gives null.
  if (!typed) throw Failure(QStringLiteral("The service is not what was asked for."));
  return typed;
}

struct Opened {
  std::shared_ptr<ServiceManager> manager;
  std::shared_ptr<Document> document;
  std::shared_ptr<DocumentInfo> info;
};

Opened Open(OfficeBridge& bridge, const QString& path) {
  Opened opened;
  opened.manager = bridge.CreateServiceManager();
  auto desktop = As<Desktop>(opened.manager->createInstance(QStringLiteral("com.sun.star.frame.Desktop")));
  opened.document = desktop->loadComponentFromURL(UrlOf(path), QStringLiteral("_blank"), 0, {});
  // A load that returns no document becomes a Failure, so callers never hold a null document.
  if (!opened.document) throw Failure(QStringLiteral("No document."));
  opened.info = opened.document->getDocumentInfo();
  return opened;
}

PropertyValue Record(const QString& name, const Any& value) { return {name, value}; }

}  // namespace

QString UrlOf(const QString& path) { return QUrl::fromLocalFile(path).toString(); }

void ChangeProperties(OfficeBridge& bridge, const QString& source, const QString& output,
                      const EngineChoices& choices) {
  Opened opened = Open(bridge, source);
  // Closes the document however ChangeProperties ends, including a throw from either dispatch;
  // errors from close are swallowed because a destructor that throws while a failure is already
  // unwinding would end the program.
  struct Closer {
    Document& document;
    ~Closer() {
      try {
        document.close(true);
      } catch (...) {
      }
    }
  } closer{*opened.document};
  auto dispatcher =
      As<Dispatcher>(opened.manager->createInstance(QStringLiteral("com.sun.star.frame.DispatchHelper")));
  const std::shared_ptr<Frame> frame = opened.document->getCurrentController()->getFrame();
  // A set choice wins even when it is an empty string, which clears the property; an unset choice
  // (nullopt) writes back the value the file already has, so "Do not change" leaves that property
  // as it was.
  const auto value = [&](const std::optional<QString>& choice, const char* name) -> Any {
    return choice ? Any(*choice) : opened.info->getPropertyValue(QString::fromLatin1(name));
  };
  // Records 10 to 17 stay default-constructed; only the first ten are filled.
  PropertyValues properties(18);
  properties[0] = Record(QStringLiteral("Properties.UseUserData"), true);
  properties[1] = Record(QStringLiteral("Properties.DeleteUserData"), false);
  properties[2] = Record(QStringLiteral("Properties.Title"), value(choices.title, "Title"));
  properties[3] = Record(QStringLiteral("Properties.Subject"), value(choices.subject, "Subject"));
  properties[4] = Record(QStringLiteral("Properties.KeyWords"), value(choices.keywords, "KeyWords"));
  properties[5] =
      Record(QStringLiteral("Properties.Description"), value(choices.description, "Description"));
  properties[6] = Record(QStringLiteral("Properties.AutoReload"), false);
  properties[7] = Record(QStringLiteral("Properties.AutoReloadTime"), std::int16_t{0});
  properties[8] = Record(QStringLiteral("Properties.AutoReloadURL"), QString());
  properties[9] = Record(QStringLiteral("Properties.AutoReloadFrame"), QString());
  dispatcher->executeDispatch(frame, QStringLiteral(".uno:SetDocumentProperties"), QString(), 0,
                              properties);
  // The "calc8" filter makes the output an ODF spreadsheet, whatever format the source was.
  const PropertyValues save = {Record(QStringLiteral("URL"), UrlOf(output)),
                               Record(QStringLiteral("FilterName"), QStringLiteral("calc8"))};
  dispatcher->executeDispatch(frame, QStringLiteral(".uno:SaveAs"), QString(), 0, save);
}

FourValues ReadProperties(OfficeBridge& bridge, const QString& path) {
  Opened opened = Open(bridge, path);
  const auto text = [&](const char* name) {
    const Any value = opened.info->getPropertyValue(QString::fromLatin1(name));
    // A property that holds anything other than a string reads as an empty string.
    const QString* string = std::get_if<QString>(&value);
    return string ? *string : QString();
  };
  FourValues values{text("Title"), text("Subject"), text("KeyWords"), text("Description")};
  opened.document->close(true);
  return values;
}

}  // namespace vm::test
