// Where the scripts' own output (the global print) goes.
#pragma once

#include <string_view>

namespace quib {

// Adds text to the developer console as script output, one console line per line of text.
// Script output never reaches the log. Until the developer console exists, in developer mode
// each line goes to stderr (which stands for the console's output), and nowhere otherwise;
// the console takes this function over when it lands.
void ConsoleAddScriptOutput(std::string_view text);

}  // namespace quib
