// vellumark-cli: reads and changes the properties of many OpenDocument and
// Office Open XML documents, for scripts, servers and very large collections.
#include <QCoreApplication>
#include <cstdio>

#include "cli/Commands.h"
#include "cli/ConsoleUi.h"
#include "cli/EngineFactory.h"
#include "cli/HelpText.h"
#include "cli/Options.h"
#include "cli/Progress.h"
#include "shell/TimeZone.h"

namespace {

// The exit status for a bad command line. It is returned when ParseOptions throws UsageError and
// when Run meets a command with no case.
constexpr int kUsageError = 2;

// Prints to stderr with a pointer to --help and returns the usage status, so a caller can return
// its result directly.
int ReportUsage(const char* message) {
  std::fprintf(stderr, "vellumark-cli: %s\nTry 'vellumark-cli --help' for more information.\n",
               message);
  return kUsageError;
}

int Run(const vm::cli::Options& options) {
  using vm::cli::Command;
  const vm::cli::Streams streams{stdout, stderr, vm::cli::StderrIsTerminal()};
  // Engines are made only when a command calls makeEngine: Help and Version never do, and Undo is
  // not given it. It captures options by reference, so it must not outlive Run.
  const vm::cli::EngineMaker makeEngine = [&] { return vm::cli::MakeEngines(options.engine); };
  switch (options.command) {
    case Command::Help:
      std::fputs(vm::cli::HelpText().toUtf8().constData(), stdout);
      return 0;
    case Command::Version:
      std::printf("vellumark-cli %s\n", VELLUMARK_VERSION);
      return 0;
    case Command::Show:
      return RunShow(options, makeEngine, streams);
    case Command::Set:
      return RunSet(options, makeEngine, streams);
    case Command::Export:
      return RunExport(options, makeEngine, streams);
    case Command::Import:
      return RunImport(options, makeEngine, streams);
    case Command::Undo:
      return RunUndo(options, streams);
  }
  // Reached only for a command value outside the enum's cases.
  return kUsageError;
}

}  // namespace

int main(int argc, char** argv) {
  vm::ReadTimeZoneOnce();
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("vellumark-cli"));
  QCoreApplication::setApplicationVersion(QStringLiteral(VELLUMARK_VERSION));
  vm::SetUi(vm::cli::MakeConsoleUi());
  try {
    // Parse errors arrive as UsageError and end with status 2; no other exception is caught here.
    const int status = Run(vm::cli::ParseOptions(QCoreApplication::arguments()));
    std::fflush(stdout);
    return status;
  } catch (const vm::cli::UsageError& e) {
    return ReportUsage(e.what());
  }
}
