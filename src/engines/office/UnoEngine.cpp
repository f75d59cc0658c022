/*
 * Implements the office engine, whose hidden state holds the options, a watchdog, the profile
 * folder with its lock, and the current session. Every call that needs the office goes through
 * Impl::Session, which reuses a live session or replaces a dead one. Open hands that session to
 * LoadDocument, and Shutdown ends it and releases the profile lock.
 */
#include "engines/office/UnoEngine.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/util/XCloseable.hpp>

#include "engine/LocalPath.h"
#include "engines/office/OfficeSession.h"
#include "engines/office/OfficeUser.h"
#include "engines/office/UnoConvert.h"
#include "engines/office/UnoDocument.h"
#include "shell/Failure.h"

#ifndef VELLUMARK_OFFICE_HOME_AT_BUILD
#define VELLUMARK_OFFICE_HOME_AT_BUILD "/usr/lib/libreoffice"
#endif

namespace vm::engines::office {
namespace {

namespace uno = css::uno;

// A profile of our own: two copies of this program running at once must not
// share one, or the second office hands its work to the first and ends.
std::pair<QString, std::unique_ptr<QLockFile>> OwnProfileFolder() {
  const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                       QStringLiteral("/vellumark");
  if (!QDir().mkpath(base))
    throw Failure(QStringLiteral("The office profile folder cannot be made in ") + base);
  // Slots 1 to 64 are tried in order, and tryLock(0) never waits, so a slot held by another
  // running copy is skipped at once; with all 64 held, no office can start.
  for (int n = 1; n <= 64; ++n) {
    const QString folder = base + QStringLiteral("/office-profile-%1").arg(n);
    auto lock = std::make_unique<QLockFile>(folder + QStringLiteral(".lock"));
    if (lock->tryLock(0)) return {folder, std::move(lock)};
  }
  throw Failure(QStringLiteral("No free office profile folder in ") + base);
}

}  // namespace

struct UnoEngine::Impl {
  UnoOptions options;
  Watchdog watchdog;
  std::unique_ptr<QLockFile> profileLock;
  QString profileFolder;
  std::shared_ptr<OfficeSession> session;

  // The running office; a new one when there is none or the last one ended.
  std::shared_ptr<OfficeSession> Session() {
    if (session && session->Alive()) return session;
    // A session that has died is still ended before it is dropped, and then a new one is started
    // below.
    if (session) {
      session->End();
      session.reset();
    }
    OfficeInstallation installation;
    try {
      installation =
          FindOffice(options.officeFolder, QStringLiteral(VELLUMARK_OFFICE_HOME_AT_BUILD));
    } catch (const Failure& failure) {
      // A missing installation is raised as engine::OfficeMissing with the same words, so callers
      // can tell it apart from other failures.
      throw engine::OfficeMissing(failure.description());
    }
    // The folder is settled once per engine, so a restarted office keeps the same profile and the
    // lock already held.
    if (profileFolder.isEmpty()) {
      if (!options.profileFolder.isEmpty()) {
        profileFolder = options.profileFolder;
      } else {
        auto [folder, lock] = OwnProfileFolder();
        profileFolder = folder;
        profileLock = std::move(lock);
      }
    }
    // Saving stamps "modified by" with the profile's user; without a name the
    // office would empty it.
    StampUserName(profileFolder, UserNameForOffice());
    session = OfficeSession::Start(
        {installation, profileFolder, options.callTimeout, options.startTimeout}, watchdog);
    return session;
  }
};

UnoEngine::UnoEngine(UnoOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
}

UnoEngine::~UnoEngine() { Shutdown(); }

std::unique_ptr<engine::Document> UnoEngine::Open(const QString& path) {
  const QString local = engine::LocalPath(path);
  return LoadDocument(impl_->Session(), local, impl_->options.pauseAfterSaveSeconds);
}

void UnoEngine::Start() { impl_->Session(); }

void UnoEngine::Shutdown() {
  if (impl_->session) {
    impl_->session->End();
    impl_->session.reset();
  }
  // The lock is released only after the office has ended, so the folder stays claimed while an
  // office may still use it.
  impl_->profileLock.reset();
}

long long UnoEngine::OfficeProcessId() const {
  // Also 0 when the session has died but has not yet been replaced.
  return impl_->session && impl_->session->Alive() ? impl_->session->Pid() : 0;
}

void UnoEngine::DirectLoadAndStore(const QString& sourcePath, const QString& targetPath) {
  const std::shared_ptr<OfficeSession> session = impl_->Session();
  const QString source = engine::UrlOfLocalPath(sourcePath);
  const QString target = engine::UrlOfLocalPath(targetPath);
  // Both files are passed to Touched before the office reads or writes them.
  session->Touched(sourcePath);
  session->Touched(targetPath);
  // Unlike a document's SaveAs, this stores straight to the target, with no private staging file,
  // no check of the source, and no registration with the session.
  session->Call({}, [&] {
    const auto component =
        css::frame::Desktop::create(session->Context())
            ->loadComponentFromURL(ToOffice(source), rtl::OUString("_blank"), 0, LoadArguments());
    if (!component.is()) throw Failure(WhyNotOpened(sourcePath));
    const css::beans::PropertyValue filter =
        Record(rtl::OUString("FilterName"), uno::Any(rtl::OUString("calc8")));
    uno::Reference<css::frame::XStorable>(component, uno::UNO_QUERY_THROW)
        ->storeAsURL(ToOffice(target), uno::Sequence<css::beans::PropertyValue>(&filter, 1));
    uno::Reference<css::util::XCloseable>(component, uno::UNO_QUERY_THROW)->close(true);
  });
}

std::unique_ptr<engine::Engine> MakeUnoEngine() { return std::make_unique<UnoEngine>(); }

}  // namespace vm::engines::office
