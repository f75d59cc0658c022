#include "engines/builtin/EngineCalls.h"

#include <QUrl>

#include "shell/Failure.h"
#include "support/OpenedDocument.h"

namespace vm::test {
namespace {

using namespace bridge;

PropertyValue Record(const QString& name, const Any& value) { return {name, value}; }

}  // namespace

QString UrlOf(const QString& path) { return QUrl::fromLocalFile(path).toString(); }

void ChangeProperties(OfficeBridge& bridge, const QString& source, const QString& output,
                      const EngineChoices& choices) {
  OpenedDocument opened = OpenDocument(bridge, UrlOf(source));
  struct Closer {
    Document& document;
    ~Closer() {
      try {
        document.close(true);
      } catch (...) {
      }
    }
  } closer{*opened.document};
  const std::shared_ptr<Dispatcher> dispatcher = opened.dispatcher;
  const std::shared_ptr<Frame> frame = opened.frame;
  const auto value = [&](const std::optional<QString>& choice, const char* name) -> Any {
    return choice ? Any(*choice) : opened.info->getPropertyValue(QString::fromLatin1(name));
  };
  PropertyValues properties(18);
  properties[0] = Record(QStringLiteral("Properties.UseUserData"), true);
  properties[1] = Record(QStringLiteral("Properties.DeleteUserData"), false);
  properties[2] = Record(QStringLiteral("Properties.Title"), value(choices.title, "Title"));
  properties[3] = Record(QStringLiteral("Properties.Subject"), value(choices.subject, "Subject"));
  properties[4] =
      Record(QStringLiteral("Properties.KeyWords"), value(choices.keywords, "KeyWords"));
  properties[5] =
      Record(QStringLiteral("Properties.Description"), value(choices.description, "Description"));
  properties[6] = Record(QStringLiteral("Properties.AutoReload"), false);
  properties[7] = Record(QStringLiteral("Properties.AutoReloadTime"), std::int16_t{0});
  properties[8] = Record(QStringLiteral("Properties.AutoReloadURL"), QString());
  properties[9] = Record(QStringLiteral("Properties.AutoReloadFrame"), QString());
  dispatcher->executeDispatch(frame, QStringLiteral(".uno:SetDocumentProperties"), QString(), 0,
                              properties);
  const PropertyValues save = {Record(QStringLiteral("URL"), UrlOf(output)),
                               Record(QStringLiteral("FilterName"), QStringLiteral("calc8"))};
  dispatcher->executeDispatch(frame, QStringLiteral(".uno:SaveAs"), QString(), 0, save);
}

FourValues ReadProperties(OfficeBridge& bridge, const QString& path) {
  OpenedDocument opened = OpenDocument(bridge, UrlOf(path));
  const auto text = [&](const char* name) {
    const Any value = opened.info->getPropertyValue(QString::fromLatin1(name));
    const QString* string = std::get_if<QString>(&value);
    return string ? *string : QString();
  };
  FourValues values{text("Title"), text("Subject"), text("KeyWords"), text("Description")};
  opened.document->close(true);
  return values;
}

void ChangeProperties(engine::Engine& engine, const QString& source, const QString& output,
                      const EngineChoices& choices) {
  std::unique_ptr<engine::Document> document = engine.Open(source);
  struct Closer {
    engine::Document& document;
    ~Closer() {
      try {
        document.Close();
      } catch (...) {
      }
    }
  } closer{*document};
  engine::Changes changes;
  changes.title = choices.title;
  changes.subject = choices.subject;
  changes.keywords = choices.keywords;
  changes.comments = choices.description;
  document->Apply(changes);
  document->SaveAs(output);
  // On disk, as at the end of a run; a save that failed late fails here.
  for (const engine::LateFailure& failure : engine.FinishSaves())
    throw Failure(failure.description);
}

FourValues ReadProperties(engine::Engine& engine, const QString& path) {
  std::unique_ptr<engine::Document> document = engine.Open(path);
  const engine::Properties read = document->Read();
  document->Close();
  return {read.title, read.subject, read.keywords, read.comments};
}

}  // namespace vm::test
