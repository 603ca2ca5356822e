// SIGTERM and SIGINT end the session the normal way: the frame loop sees a quit event (the
// exit callback is not asked) and the shutdown still runs, so the game can save.
#pragma once

namespace quib {

// Installs the handlers for the rest of the process. Signals that arrive before the window
// exists are kept and reported by the first pump.
void CatchTerminationSignals();
bool TerminationRequested();

}  // namespace quib
