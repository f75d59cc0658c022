#pragma once
// One document opened through an office bridge the way the batch run opens it,
// for tests that then call the document's objects themselves.
#include <QString>
#include <memory>

#include "update/OfficeBridge.h"

namespace vm::test {

struct OpenedDocument {
  std::shared_ptr<bridge::ServiceManager> manager;
  std::shared_ptr<bridge::Desktop> desktop;
  std::shared_ptr<bridge::Dispatcher> dispatcher;
  std::shared_ptr<bridge::Document> document;
  std::shared_ptr<bridge::Frame> frame;
  std::shared_ptr<bridge::DocumentInfo> info;
};

// Service manager, desktop, dispatcher, load, frame and document information;
// throws vm::Failure at the first that fails or comes back empty.
OpenedDocument OpenDocument(bridge::OfficeBridge& bridge, const QString& url);

}  // namespace vm::test
