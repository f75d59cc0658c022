/*
 * Builds an OpenedDocument step by step, each object obtained from the one before it, and throws
 * vm::Failure when the load returns no document.
 */
#include "support/OpenedDocument.h"

#include "shell/Failure.h"

namespace vm::test {

OpenedDocument OpenDocument(bridge::OfficeBridge& bridge, const QString& url) {
  OpenedDocument opened;
  opened.manager = bridge.CreateServiceManager();
  opened.desktop = opened.manager->createDesktop();
  opened.dispatcher = opened.manager->createDispatchHelper();
  opened.document = opened.desktop->loadComponentFromURL(url, QStringLiteral("_blank"), 0, {});
  // A load that yields no document stops here, before the controller and document information are
  // asked for.
  if (!opened.document) throw Failure(QStringLiteral("No document."));
  opened.frame = opened.document->getCurrentController()->getFrame();
  opened.info = opened.document->getDocumentInfo();
  return opened;
}

}  // namespace vm::test
