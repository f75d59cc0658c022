/*
 * Starts a headless office on a pipe of its own, connects a UNO bridge to it and cleans up after
 * it. Start constructs the session and runs Launch. Launch bootstraps the single local UNO
 * context, starts the process, polls the pipe until a connection opens, then builds the bridge and
 * fetches the office's component context. Two Shared flags are set from elsewhere: the bridge's
 * listener clears connected, and the watchdog's expiry callback sets hung and kills the process
 * group. Alive reads both flags, and End closes recorded documents, ends the office and removes
 * lock files for touched paths.
 */
#include "engines/office/OfficeSession.h"

#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/connection/Connector.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XEventListener.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <cppuhelper/implbase1.hxx>
#include <dlfcn.h>
#include <osl/file.hxx>
#include <rtl/bootstrap.hxx>
#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <thread>

#include "engines/office/LockFiles.h"
#include "engines/office/UnoConvert.h"

namespace vm::engines::office {
namespace {

namespace uno = css::uno;

// The office asks to be started again after it has set up a new profile.
constexpr int kRestartExitCode = 81;

// The same fully encoded URL is passed as the office's profile and compared with lock files'
// profile URLs, so both must be built here.
QString ProfileUrl(const QString& folder) {
  return QUrl::fromLocalFile(QDir(folder).absolutePath()).toString(QUrl::FullyEncoded);
}

// The client side of UNO reads its own type and service registry through
// fundamentalrc; without it the first office call crashes. Prefer the one
// beside the UNO libraries this program runs with, so they and the registry
// match, whichever office is started.
QString FundamentalRc(const OfficeInstallation& installation) {
  Dl_info info{};
  // dladdr names the shared library holding this UNO runtime symbol, and canonicalPath resolves
  // links so fundamentalrc is sought beside the real file.
  if (::dladdr(reinterpret_cast<void*>(&rtl_uString_acquire), &info) != 0 && info.dli_fname) {
    const QString beside =
        QFileInfo(QString::fromLocal8Bit(info.dli_fname)).canonicalPath() + QStringLiteral("/fundamentalrc");
    if (QFileInfo(beside).isFile()) return beside;
  }
  return installation.programFolder + QStringLiteral("/fundamentalrc");
}

// One client context per program run: the UNO runtime reads its bootstrap
// settings only once.
uno::Reference<uno::XComponentContext> LocalContext(const OfficeInstallation& installation) {
  // Once set, the context is returned for every later installation too; only the first call's
  // installation is used.
  static uno::Reference<uno::XComponentContext> context;
  if (context.is()) return context;
  const QString rc = FundamentalRc(installation);
  if (!QFileInfo(rc).isFile())
    throw Failure(QStringLiteral("The office installation is incomplete: ") + rc +
                  QStringLiteral(" is missing."));
  rtl::OUString url;
  osl::FileBase::getFileURLFromSystemPath(ToOffice(rc), url);
  // URE_BOOTSTRAP must be set before the bootstrap call below, which reads it.
  rtl::Bootstrap::set(rtl::OUString("URE_BOOTSTRAP"), url);
  try {
    context = cppu::defaultBootstrap_InitialComponentContext();
  } catch (const uno::Exception& error) {
    throw Failure(QStringLiteral("The office's UNO runtime could not be set up: ") +
                  FromOffice(error.Message));
  }
  return context;
}

// Hears the connection end: the office died or was ended.
class ConnectionListener : public cppu::WeakImplHelper1<css::lang::XEventListener> {
 public:
  explicit ConnectionListener(std::shared_ptr<std::atomic<bool>> connected)
      : connected_(std::move(connected)) {}
  // The pointer shares ownership of the flags, so they outlive the session if the bridge is
  // disposed after it.
  void SAL_CALL disposing(const css::lang::EventObject&) override { *connected_ = false; }

 private:
  std::shared_ptr<std::atomic<bool>> connected_;
};

QString UniquePipeName() {
  // The process id plus 64 random bits in hex keep sessions of one run and separate runs on
  // different pipes.
  return QStringLiteral("vellumark-%1-%2")
      .arg(::getpid())
      .arg(QRandomGenerator::global()->generate64(), 0, 16);
}

// The office's messages end with where in its sources they came from.
QString Tidy(QString message) {
  // For example "Could not load at foo.cxx:123" becomes "Could not load".
  static const QRegularExpression sourceLocation(QStringLiteral("\\s+at\\s+\\S+:\\d+\\s*$"));
  message.remove(sourceLocation);
  return message.trimmed();
}

}  // namespace

std::shared_ptr<OfficeSession> OfficeSession::Start(const SessionSettings& settings,
                                                    Watchdog& watchdog) {
  // The constructor is private, so make_shared cannot be used; if Launch throws, releasing the
  // pointer runs the destructor and so End.
  std::shared_ptr<OfficeSession> session(new OfficeSession(settings, watchdog));
  session->Launch();
  return session;
}

OfficeSession::OfficeSession(const SessionSettings& settings, Watchdog& watchdog)
    : settings_(settings), watchdog_(watchdog), callTimeout_(settings.callTimeout) {}

OfficeSession::~OfficeSession() { End(); }

void OfficeSession::Launch() {
  // The local context comes first, so a missing fundamentalrc fails before any office is started.
  const uno::Reference<uno::XComponentContext> local = LocalContext(settings_.installation);
  const QString pipe = UniquePipeName();
  const QStringList arguments = {
      QStringLiteral("--headless"),
      QStringLiteral("--invisible"),
      QStringLiteral("--norestore"),
      QStringLiteral("--nodefault"),
      QStringLiteral("--nolockcheck"),
      QStringLiteral("--nologo"),
      QStringLiteral("-env:UserInstallation=") + ProfileUrl(settings_.profileFolder),
      QStringLiteral("--accept=pipe,name=") + pipe + QStringLiteral(";urp;StarOffice.ComponentContext"),
  };
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Paths with non-ASCII characters need a UTF-8 locale in the office.
  environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
  // Only this program's UNO client uses it, never the office.
  environment.remove(QStringLiteral("URE_BOOTSTRAP"));

  // Each attempt starts the office and polls the pipe every 50 ms until it connects, the process
  // ends, or the deadline passes; the deadline covers all attempts together.
  const auto connector = css::connection::Connector::create(local);
  uno::Reference<css::connection::XConnection> connection;
  const auto deadline = std::chrono::steady_clock::now() + settings_.startTimeout;
  for (int attempt = 0; !connection.is(); ++attempt) {
    process_.Start(settings_.installation.executable, arguments, environment);
    while (!connection.is()) {
      try {
        connection = connector->connect(ToOffice(QStringLiteral("pipe,name=") + pipe));
      } catch (const css::connection::NoConnectException&) {
        // The process ended: leave polling and look at its exit code below.
        if (!process_.Running()) break;
        if (std::chrono::steady_clock::now() > deadline) {
          process_.KillGroup();
          throw Failure(QStringLiteral("The office did not start within %1 seconds.")
                            .arg(settings_.startTimeout.count() / 1000));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    }
    if (connection.is()) break;
    const auto code = process_.ExitCode();
    // A restart request is honoured twice: an exit of 81 on attempts 0 and 1 starts again, on
    // attempt 2 it fails, so at most three starts.
    if (code != kRestartExitCode || attempt >= 2) {
      throw Failure(code ? QStringLiteral("The office ended while starting (exit code %1).").arg(*code)
                         : QStringLiteral("The office ended while starting."));
    }
  }

  const auto factory = css::bridge::BridgeFactory::create(local);
  bridge_ = factory->createBridge(rtl::OUString(), rtl::OUString("urp"), connection, nullptr);
  // The aliasing constructor points at connected but shares ownership of the whole Shared block.
  auto connected = std::shared_ptr<std::atomic<bool>>(shared_, &shared_->connected);
  uno::Reference<css::lang::XComponent>(bridge_, uno::UNO_QUERY_THROW)
      ->addEventListener(new ConnectionListener(connected));
  // Already through Call, so a getInstance that hangs is ended by the watchdog.
  context_ = Call(QStringLiteral("The office refused the connection"), [&] {
    return uno::Reference<uno::XComponentContext>(
        bridge_->getInstance(rtl::OUString("StarOffice.ComponentContext")), uno::UNO_QUERY_THROW);
  });
}

bool OfficeSession::Alive() {
  // ended_ is checked first, so after End the session is never alive, whatever the process does.
  return !ended_ && shared_->connected && !shared_->hung && process_.Running();
}

std::function<void()> OfficeSession::KillOnExpiry() {
  // Captures shared_ and the pid by value rather than the session, and kills the whole group
  // through the negative pid.
  return [shared = shared_, pid = process_.Pid()] {
    shared->hung = true;
    if (pid > 0) ::kill(-static_cast<pid_t>(pid), SIGKILL);
  };
}

bool OfficeSession::ConnectionLost() {
  // 20 checks 50 ms apart: about one second at most.
  for (int i = 0; i < 20; ++i) {
    if (!Alive()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

QString OfficeSession::EndedDescription() const {
  if (shared_->hung) {
    return QStringLiteral(
               "The office did not answer within %1 seconds and was ended; the next file "
               "starts a new office.")
        .arg(settings_.callTimeout.count() / 1000.0);
  }
  return QStringLiteral(
      "The office has ended (it was closed or it crashed); the next file starts a new office.");
}

QString OfficeSession::Gone() {
  const QString profile = ProfileUrl(settings_.profileFolder);
  // Repeated calls are harmless: RemoveOurLockFile returns false once no lock is there.
  for (const QString& path : touched_) RemoveOurLockFile(path, profile);
  return EndedDescription();
}

QString OfficeSession::Describe(const QString& what, const css::uno::Exception& error,
                                const QString& typeName) {
  // When the office hung or died, its error is a result of that, so the description says the
  // office ended instead.
  if (shared_->hung || !Alive()) return Gone();
  QString message = Tidy(FromOffice(error.Message));
  // An empty message falls back to the exception's UNO type name.
  if (message.isEmpty()) message = typeName;
  return what.isEmpty() ? message : what + QStringLiteral(": ") + message;
}

int OfficeSession::Opened(const uno::Reference<css::util::XCloseable>& document) {
  // Ids start at 1 and only grow, so a closed id is never handed out again.
  const int id = nextDocument_++;
  documents_[id] = document;
  return id;
}

void OfficeSession::Closed(int id) { documents_.erase(id); }

void OfficeSession::Touched(const QString& localPath) {
  if (!localPath.isEmpty()) touched_.insert(localPath);
}

void OfficeSession::End() {
  if (ended_) return;
  if (Alive()) {
    // Ending must not keep the program waiting long: an office that does not
    // close its documents soon is killed instead.
    callTimeout_ = std::min(callTimeout_, std::chrono::milliseconds(10000));
    // Ending the office with documents open would leave their lock files.
    const auto documents = std::exchange(documents_, {});
    for (const auto& [id, document] : documents) {
      try {
        // Failures are swallowed so one document that cannot close does not stop the others or the
        // terminate; once the office is gone each later Call throws at once and is swallowed too.
        Call({}, [&] { document->close(true); });
      } catch (const std::exception&) {
      }
    }
    try {
      Call({}, [&] { css::frame::Desktop::create(context_)->terminate(); });
    } catch (const std::exception&) {
    }
  }
  // Set before the bridge goes, so Alive is false from here and a second End, as from the
  // destructor, returns at the top.
  ended_ = true;
  documents_.clear();
  try {
    // Disposing the bridge notifies the ConnectionListener, which clears connected.
    if (bridge_.is()) uno::Reference<css::lang::XComponent>(bridge_, uno::UNO_QUERY_THROW)->dispose();
  } catch (const uno::Exception&) {
  }
  context_.clear();
  bridge_.clear();
  // Up to 10 s for a clean exit, then SIGKILL to the group and 5 s more.
  if (!process_.WaitForExit(10000)) {
    process_.KillGroup();
    process_.WaitForExit(5000);
  }
  const QString profile = ProfileUrl(settings_.profileFolder);
  // Done after the process is gone, so the office cannot write these locks again.
  for (const QString& path : touched_) RemoveOurLockFile(path, profile);
}

}  // namespace vm::engines::office
