#pragma once
// One office process and the UNO connection to it. Every call into the office
// goes through Call: it is bounded by the watchdog (a hung office is ended) and
// turns the office's errors into failures with a description.
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/uno/Exception.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <cppuhelper/exc_hlp.hxx>

#include <QString>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <set>

#include "engines/office/OfficeInstallation.h"
#include "engines/office/OfficeProcess.h"
#include "engines/office/UnoConvert.h"
#include "engines/office/Watchdog.h"
#include "shell/Failure.h"

namespace vm::engines::office {

struct SessionSettings {
  OfficeInstallation installation;
  QString profileFolder;
  std::chrono::milliseconds callTimeout;
  std::chrono::milliseconds startTimeout;
};

class OfficeSession {
 public:
  // Starts an office with its private profile and connects to it.
  static std::shared_ptr<OfficeSession> Start(const SessionSettings& settings,
                                              Watchdog& watchdog);
  ~OfficeSession();
  OfficeSession(const OfficeSession&) = delete;
  OfficeSession& operator=(const OfficeSession&) = delete;

  // The office still runs and the connection holds.
  bool Alive();
  long long Pid() const { return process_.Pid(); }
  const css::uno::Reference<css::uno::XComponentContext>& Context() const { return context_; }

  // Runs one call into the office. An office error becomes a Failure whose
  // description starts with what (when given).
  template <typename F>
  auto Call(const QString& what, F&& call) -> decltype(call());

  // Documents open in this office, closed when it ends.
  int Opened(const css::uno::Reference<css::util::XCloseable>& document);
  void Closed(int id);
  // Files the office may hold a lock file for (sources and save targets).
  void Touched(const QString& localPath);

  // Closes the documents and ends the office while it answers; kills it when
  // it does not end in time; removes the lock files it left behind.
  void End();

 private:
  struct Shared {
    std::atomic<bool> connected{true};
    std::atomic<bool> hung{false};
  };

  OfficeSession(const SessionSettings& settings, Watchdog& watchdog);
  void Launch();
  QString Describe(const QString& what, const css::uno::Exception& error,
                   const QString& typeName);
  QString EndedDescription() const;
  // The office ended under a call: the lock files it left beside the
  // documents it had open go now, not at the session's end, and the
  // description says what happened.
  QString Gone();
  // After an object turned out disposed: did the whole connection go? Waits a
  // moment for the office's end to show.
  bool ConnectionLost();
  std::function<void()> KillOnExpiry();

  SessionSettings settings_;
  Watchdog& watchdog_;
  std::chrono::milliseconds callTimeout_;
  OfficeProcess process_;
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
  css::uno::Reference<css::bridge::XBridge> bridge_;
  css::uno::Reference<css::uno::XComponentContext> context_;
  std::map<int, css::uno::Reference<css::util::XCloseable>> documents_;
  int nextDocument_ = 1;
  std::set<QString> touched_;
  bool ended_ = false;
};

template <typename F>
auto OfficeSession::Call(const QString& what, F&& call) -> decltype(call()) {
  if (!Alive()) throw Failure(Gone());
  try {
    WatchdogScope watch(watchdog_, callTimeout_, KillOnExpiry());
    return call();
  } catch (const css::lang::DisposedException& error) {
    if (ConnectionLost()) throw Failure(Gone());
    throw Failure(
        Describe(what, error, FromOffice(cppu::getCaughtException().getValueTypeName())));
  } catch (const css::uno::Exception& error) {
    throw Failure(
        Describe(what, error, FromOffice(cppu::getCaughtException().getValueTypeName())));
  }
}

}  // namespace vm::engines::office
