// The developer console on screen: what the console's view lists, drawn with the built-in
// debug font after the game's own drawing.
#pragma once

namespace quib {

// Draws the console (developer mode only): open, the dimmed game area, the output above the
// prompt line and the blinking cursor block; closed, the fading notification of fresh script
// output. Nothing is drawn when neither shows.
void ConsoleRender();

}  // namespace quib
