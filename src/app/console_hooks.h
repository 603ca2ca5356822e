// The developer console joined to the engine: the log feeds its output list, start-up loads
// the history, the frame loop hands it the keys of each update and the game's Lua state runs
// its lines, shutdown saves the history.
#pragma once

namespace quib {

// Log lines go to the console's output list from now on (every mode).
void ConsoleConnectLog();
// Start-up (developer mode): loads console_history.txt from any container.
void ConsoleStart();
// Shutdown (developer mode): writes the history to console_history.txt in the writable
// container.
void ConsoleStop();
// True when the console takes this frame (the game's update is skipped). Outside developer
// mode the console key is ignored and the answer is false.
bool ConsoleUpdate(float dt);

}  // namespace quib
