// Writes the manual page of vellumark-cli, made from its --help text, at build
// time.
#include <cstdio>

#include "cli/HelpText.h"

int main() {
  std::fputs(vm::cli::ManPage(QStringLiteral(VELLUMARK_VERSION)).toUtf8().constData(), stdout);
  return 0;
}
