// The main window of the engine.
#pragma once

namespace quib {

// Opens the main window at the configured size (and, as they land, the renderer on it):
// centred and fixed in size, or covering the screen; title, icon and cursor. Failure is
// fatal.
void CreateMainWindow();
void DestroyMainWindow();

// A window manager resized the client area anyway: the mouse mapping follows the new size.
void MainWindowResized(int client_width, int client_height);

}  // namespace quib
