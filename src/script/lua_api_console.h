// Where the scripts' own output (the global print) goes.
#pragma once

#include <string_view>

namespace quib {

// Adds text to the developer console as script output, one console line per line of text.
// Until the developer console exists, each line goes to the log (and so to stderr, which
// stands for the debugger output); the console takes this function over when it lands.
void ConsoleAddScriptOutput(std::string_view text);

}  // namespace quib
