/*
 * Each constructor records the process state it changes, and its destructor restores it: an
 * environment variable, the umask, and the file-size limit together with the SIGXFSZ handler.
 */
#include "support/Scopes.h"

#include <sys/stat.h>

#include <csignal>

#include "save/DurableSave.h"

namespace vm::test {

EnvironmentVariableScope::EnvironmentVariableScope(const char* name,
                                                   std::optional<QByteArray> value)
    : name_(name) {
  // previous_ stays empty when the variable was unset, so the destructor unsets it again rather
  // than setting it to an empty value.
  if (qEnvironmentVariableIsSet(name)) previous_ = qgetenv(name);
  if (value)
    qputenv(name, *value);
  else
    qunsetenv(name);
}

EnvironmentVariableScope::~EnvironmentVariableScope() {
  if (previous_)
    qputenv(name_.constData(), *previous_);
  else
    qunsetenv(name_.constData());
}

// Saves read the umask once a batch: each change starts a new one.
UmaskScope::UmaskScope(mode_t mask) : previous_(::umask(mask)) { engine::ForgetSaveCaches(); }

UmaskScope::~UmaskScope() {
  ::umask(previous_);
  engine::ForgetSaveCaches();
}

FileSizeLimitScope::FileSizeLimitScope(long long bytes)
    : previous_{}, previousHandler_(std::signal(SIGXFSZ, SIG_IGN)) {
  ::getrlimit(RLIMIT_FSIZE, &previous_);
  // Only the soft limit is lowered and the hard limit is kept, so the destructor can raise the
  // soft limit back.
  rlimit limited = previous_;
  limited.rlim_cur = static_cast<rlim_t>(bytes);
  ::setrlimit(RLIMIT_FSIZE, &limited);
}

FileSizeLimitScope::~FileSizeLimitScope() {
  ::setrlimit(RLIMIT_FSIZE, &previous_);
  std::signal(SIGXFSZ, previousHandler_);
}

}  // namespace vm::test
