#include "platform/open_web.h"

#include <spawn.h>
#include <sys/wait.h>

#include <csignal>
#include <string>
#include <thread>

#include "diag/signal_stack.h"

extern char** environ;

namespace quib {

bool OpenWebPage(std::string_view url) {
  if (!IsOpenableWebUrl(url)) return false;
  std::string program = "xdg-open";
  std::string argument(url);
  char* argv[] = {program.data(), argument.data(), nullptr};

  // The opener starts with the default signal handling, whatever the engine changed.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int signal_number : {SIGPIPE, SIGINT, SIGTERM}) sigaddset(&defaults, signal_number);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t child = 0;
  int result = posix_spawnp(&child, program.c_str(), nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  if (result != 0) return false;
  // Collected in the background so that no finished opener lingers.
  std::thread([child] {
    ThreadSignalStack signal_stack;
    int status = 0;
    waitpid(child, &status, 0);
  }).detach();
  return true;
}

}  // namespace quib
