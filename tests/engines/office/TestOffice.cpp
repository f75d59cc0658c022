/*
 * One real office engine is shared by the whole test program. TestOffice creates it on first call,
 * hands ownership to the program's current-engine slot and keeps only a raw pointer. A global test
 * environment shuts it down after all tests have run and checks that its process has gone. The
 * remaining helpers read /proc to see whether a process still runs, kill an engine's office
 * abruptly, and look for office lock files in a folder.
 */
#include "TestOffice.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>

#include "engines/EngineChoice.h"
#include "support/Poll.h"

namespace vm::test {
namespace {

// This pointer does not own the engine; SetCurrentEngine holds it. It stays null until TestOffice
// is first called, so TearDown does nothing in programs that never use the office.
engines::office::UnoEngine* installed = nullptr;

class OfficeEnvironment final : public ::testing::Environment {
 public:
  void TearDown() override {
    if (!installed) return;
    // The pid is taken before Shutdown so the process can still be watched after the engine has
    // let it go.
    const long long pid = installed->OfficeProcessId();
    installed->Shutdown();
    if (pid > 0) {
      EXPECT_TRUE(WaitUntilGone(pid)) << "the office outlived its shutdown";
    }
  }
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new OfficeEnvironment);

}  // namespace

engines::office::UnoOptions TestOfficeOptions(const QString& profileName) {
  engines::office::UnoOptions options;
  options.profileFolder = QStringLiteral(VELLUMARK_UNO_TEST_PROFILES "/") + profileName;
  options.pauseAfterSaveSeconds = 0;
  return options;
}

engines::office::UnoEngine& TestOffice() {
  if (!installed) {
    auto engine = std::make_unique<engines::office::UnoEngine>(TestOfficeOptions(QStringLiteral("main")));
    installed = engine.get();
    engines::SetCurrentEngine(std::move(engine));
  }
  return *installed;
}

bool ProcessExists(long long pid) {
  // A zombie (ended, not yet reaped) counts as gone.
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return false;
  const QByteArray text = stat.readAll();
  const qsizetype close = text.lastIndexOf(')');
  // The stat line reads "pid (comm) state ...". Searching from the last ')' copes with a command
  // name that contains one, and the state letter sits two characters past it. For example, "42
  // (soffice.bin) Z 1" yields "Z", so a zombie counts as gone.
  return close >= 0 && text.mid(close + 2, 1) != "Z";
}

void KillOffice(engines::office::UnoEngine& engine) {
  const long long pid = engine.OfficeProcessId();
  ASSERT_GT(pid, 0);
  ::kill(-static_cast<pid_t>(pid), SIGKILL);
  EXPECT_TRUE(WaitUntilGone(pid)) << "the killed office is still there";
}

bool WaitUntilGone(long long pid, int timeoutMs) {
  return PollUntil([pid] { return !ProcessExists(pid); }, std::chrono::milliseconds(timeoutMs));
}

bool NoLockFiles(const QString& folder) {
  return QDir(folder).entryList({QStringLiteral(".~lock.*")}, QDir::Files | QDir::Hidden).isEmpty();
}

}  // namespace vm::test
