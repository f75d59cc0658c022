#pragma once
// An office bridge that is always reachable and never touched: for window tests
// that run the start-up sequence without a real office.
#include <memory>

#include "update/OfficeBridge.h"

namespace vm::test {

class ReachableOffice final : public office::OfficeBridge {
 public:
  std::shared_ptr<office::ServiceManager> CreateServiceManager() override;
  double PauseAfterSaveSeconds() const override { return 0; }
};

// Installs a ReachableOffice for the lifetime of the scope.
class ReachableOfficeScope {
 public:
  ReachableOfficeScope();
  ~ReachableOfficeScope();

 private:
  std::unique_ptr<office::OfficeBridge> previous_;
};

}  // namespace vm::test
