// Ctrl+C, Ctrl+Break and the console's close end the session the normal way, like SIGTERM
// and SIGINT on other systems.
#include <windows.h>

#include <atomic>

#include "platform/termination_signal.h"

namespace quib {
namespace {

std::atomic<bool> g_termination_requested{false};

BOOL WINAPI OnConsoleControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
      g_termination_requested = true;
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void CatchTerminationSignals() { SetConsoleCtrlHandler(OnConsoleControl, TRUE); }

bool TerminationRequested() { return g_termination_requested; }

}  // namespace quib
