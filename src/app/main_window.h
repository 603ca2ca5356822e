// The main window of the engine.
#pragma once

namespace quib {

// Opens the main window at the configured size (and, as they land, the renderer on it).
// Failure is fatal.
void CreateMainWindow();
void DestroyMainWindow();

}  // namespace quib
