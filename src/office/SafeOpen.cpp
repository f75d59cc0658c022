/*
 * Wraps an engine or an office bridge so a file passes CheckFileIsSafe before the inner one opens
 * it. CheckingBridge hands out CheckingServiceManagers, which wrap any Desktop they create in a
 * CheckingDesktop; all other calls forward unchanged. A refused file throws from the check, so the
 * inner engine or desktop never receives it. In builds without the built-in engine the check does
 * nothing.
 */
#include "office/SafeOpen.h"

#include <QUrl>

#ifdef VELLUMARK_HAVE_BUILTIN
#include "office/builtin/PackageSafety.h"
#endif

namespace vm::office {
namespace {

class CheckingEngine final : public engine::Engine {
 public:
  explicit CheckingEngine(std::unique_ptr<engine::Engine> inner) : inner_(std::move(inner)) {}
  std::unique_ptr<engine::Document> Open(const QString& path) override {
    // The check comes first so that its throw stops the inner Open from ever seeing the file.
    CheckFileIsSafe(path);
    return inner_->Open(path);
  }
  bool ThreadSafe() const override { return inner_->ThreadSafe(); }
  std::vector<engine::LateFailure> FinishSaves() override { return inner_->FinishSaves(); }
  void Shutdown() override { inner_->Shutdown(); }

 private:
  std::unique_ptr<engine::Engine> inner_;
};

class CheckingDesktop final : public Desktop {
 public:
  explicit CheckingDesktop(std::shared_ptr<Desktop> inner) : inner_(std::move(inner)) {}
  std::shared_ptr<Document> loadComponentFromURL(const QString& url, const QString& targetFrame,
                                                 std::int16_t searchFlags,
                                                 const PropertyValues& arguments) override {
    const QUrl parsed(url);
    // Only local file URLs are checked; any other URL goes to the inner desktop as it is.
    if (parsed.isLocalFile()) CheckFileIsSafe(parsed.toLocalFile());
    return inner_->loadComponentFromURL(url, targetFrame, searchFlags, arguments);
  }

 private:
  std::shared_ptr<Desktop> inner_;
};

class CheckingServiceManager final : public ServiceManager {
 public:
  explicit CheckingServiceManager(std::shared_ptr<ServiceManager> inner)
      : inner_(std::move(inner)) {}
  std::shared_ptr<Object> createInstance(const QString& serviceName) override {
    std::shared_ptr<Object> made = inner_->createInstance(serviceName);
    // Any created object that is a Desktop is wrapped; others, such as a dispatch helper, are
    // returned as made.
    if (auto desktop = std::dynamic_pointer_cast<Desktop>(made))
      return std::make_shared<CheckingDesktop>(std::move(desktop));
    return made;
  }
  PropertyValue Bridge_GetStruct(const QString& typeName) override {
    return inner_->Bridge_GetStruct(typeName);
  }

 private:
  std::shared_ptr<ServiceManager> inner_;
};

class CheckingBridge final : public OfficeBridge {
 public:
  // Every call goes through inner. Owner only keeps the inner bridge alive and may be null when
  // the caller owns it.
  CheckingBridge(OfficeBridge& inner, std::unique_ptr<OfficeBridge> owner)
      : inner_(inner), owner_(std::move(owner)) {}
  std::shared_ptr<ServiceManager> CreateServiceManager() override {
    return std::make_shared<CheckingServiceManager>(inner_.CreateServiceManager());
  }
  double PauseAfterSaveSeconds() const override { return inner_.PauseAfterSaveSeconds(); }
  void Shutdown() override { inner_.Shutdown(); }

 private:
  OfficeBridge& inner_;
  std::unique_ptr<OfficeBridge> owner_;
};

}  // namespace

// The parameter is unused in builds without the built-in engine, hence the attribute.
void CheckFileIsSafe([[maybe_unused]] const QString& path) {
#ifdef VELLUMARK_HAVE_BUILTIN
  builtin::CheckPackageIsSafe(path);
#endif
}

std::unique_ptr<engine::Engine> CheckFilesBeforeOpening(std::unique_ptr<engine::Engine> inner) {
  return std::make_unique<CheckingEngine>(std::move(inner));
}

std::unique_ptr<OfficeBridge> CheckFilesBeforeLoading(OfficeBridge& inner,
                                                      std::unique_ptr<OfficeBridge> owner) {
  return std::make_unique<CheckingBridge>(inner, std::move(owner));
}

}  // namespace vm::office
