#pragma once
// One document opened through an office bridge the way the batch run opens it,
// for tests that then call the document's objects themselves.
#include <QString>
#include <memory>

#include "update/OfficeBridge.h"

namespace vm::test {

struct OpenedDocument {
  std::shared_ptr<office::ServiceManager> manager;
  std::shared_ptr<office::Desktop> desktop;
  std::shared_ptr<office::Dispatcher> dispatcher;
  std::shared_ptr<office::Document> document;
  std::shared_ptr<office::Frame> frame;
  std::shared_ptr<office::DocumentInfo> info;
};

// Service manager, desktop, dispatcher, load, frame and document information;
// throws vm::Failure at the first that fails or comes back empty.
OpenedDocument OpenDocument(office::OfficeBridge& bridge, const QString& url);

}  // namespace vm::test
