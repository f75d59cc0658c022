#include "support/OfficeStandIn.h"

#include "shell/Failure.h"

namespace vm::test {

std::unique_ptr<engine::Document> ReachableOffice::Open(const QString& path) {
  throw Failure(QStringLiteral("No file is opened in this test: ") + path);
}

}  // namespace vm::test
