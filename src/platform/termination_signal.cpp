/*
 * Catches SIGTERM and SIGINT with a handler that only sets a sig_atomic_t flag;
 * TerminationRequested reads it from normal code, and nothing here clears it.
 */
#include "platform/termination_signal.h"

#include <csignal>
#include <initializer_list>

namespace quib {
namespace {

volatile std::sig_atomic_t g_termination_requested = 0;

extern "C" void OnTerminationSignal(int) { g_termination_requested = 1; }

}  // namespace

void CatchTerminationSignals() {
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  for (int signal_number : {SIGTERM, SIGINT}) sigaction(signal_number, &action, nullptr);
}

bool TerminationRequested() { return g_termination_requested != 0; }

}  // namespace quib
