// The main window of the engine.
#pragma once

namespace quib {

// Opens the main window at the configured size and the renderer on it: centred and fixed in
// size, or covering the screen; title, icon and cursor. Failure is fatal.
void CreateMainWindow();
void DestroyMainWindow();
// Starts the renderer again on the existing window (after a lost device or a resize), at the
// renderer's back-buffer size.
void RecreateRendererOnWindow();

// A window manager resized the client area anyway: the renderer is recreated at the new size
// (through the display-change path of the next pass), and the mouse mapping follows it.
void MainWindowResized(int client_width, int client_height);

}  // namespace quib
