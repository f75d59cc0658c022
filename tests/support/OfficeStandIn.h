#pragma once
// An engine that can always work and is never asked to open a file: for
// window tests that run the start-up sequence without a real office.
#include <memory>

#include "support/EngineScope.h"

namespace vm::test {

class ReachableOffice final : public engine::Engine {
 public:
  std::unique_ptr<engine::Document> Open(const QString& path) override;
};

// Installs a ReachableOffice for the lifetime of the scope.
class ReachableOfficeScope {
 public:
  ReachableOfficeScope() : engine_(std::make_unique<ReachableOffice>()) {}

 private:
  EngineScope engine_;
};

}  // namespace vm::test
