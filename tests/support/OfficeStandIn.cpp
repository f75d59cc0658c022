#include "support/OfficeStandIn.h"

#include "shell/Failure.h"

namespace vm::test {
namespace {

class IdleServiceManager final : public office::ServiceManager {
 public:
  std::shared_ptr<office::Object> createInstance(const QString& name) override {
    throw Failure(QStringLiteral("No such service in this test: ") + name);
  }
  office::PropertyValue Bridge_GetStruct(const QString&) override { return {}; }
};

}  // namespace

std::shared_ptr<office::ServiceManager> ReachableOffice::CreateServiceManager() {
  return std::make_shared<IdleServiceManager>();
}

ReachableOfficeScope::ReachableOfficeScope()
    : previous_(office::SetBridge(std::make_unique<ReachableOffice>())) {}

ReachableOfficeScope::~ReachableOfficeScope() { office::SetBridge(std::move(previous_)); }

}  // namespace vm::test
