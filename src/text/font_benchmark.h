// The developer font benchmark (Shift+F6) and the font preview (Shift+F8) of TrueType text.
#pragma once

#include <string>

namespace quib {

// Clears and re-creates the TrueType caches, then prepares 1000 random texts with the font
// "common" at size 18 and returns the log line with the timing. Empty when TrueType text is off
// or there is no font "common" (that is logged instead).
std::string RunFontBenchmark();

// Draws the loaded TrueType fonts' names with the debug font (mode 1), and a sample text in
// every font below its name (mode 2).
void DrawFontPreview(int mode);

}  // namespace quib
