#include "support/OpenedDocument.h"

#include "shell/Failure.h"

namespace vm::test {
namespace {

template <typename T>
std::shared_ptr<T> As(const std::shared_ptr<office::Object>& object) {
  auto typed = std::dynamic_pointer_cast<T>(object);
  if (!typed) throw Failure(QStringLiteral("The service is not what was asked for."));
  return typed;
}

}  // namespace

OpenedDocument OpenDocument(office::OfficeBridge& bridge, const QString& url) {
  OpenedDocument opened;
  opened.manager = bridge.CreateServiceManager();
  opened.desktop = As<office::Desktop>(
      opened.manager->createInstance(QStringLiteral("com.sun.star.frame.Desktop")));
  opened.dispatcher = As<office::Dispatcher>(
      opened.manager->createInstance(QStringLiteral("com.sun.star.frame.DispatchHelper")));
  opened.document = opened.desktop->loadComponentFromURL(url, QStringLiteral("_blank"), 0, {});
  if (!opened.document) throw Failure(QStringLiteral("No document."));
  opened.frame = opened.document->getCurrentController()->getFrame();
  opened.info = opened.document->getDocumentInfo();
  return opened;
}

}  // namespace vm::test
