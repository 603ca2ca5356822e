// Where the scripts' own output (the global print) goes.
#pragma once

#include <string_view>

namespace quib {

// Adds text to the developer console's output list as script output, one console line per
// line of text, in every mode. Script output never reaches the log; in developer mode each
// line is also echoed to stderr, where the debugger output goes.
void ConsoleAddScriptOutput(std::string_view text);

}  // namespace quib
