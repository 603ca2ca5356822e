#include "script/lua_api_console.h"

#include <cstdio>
#include <string>

#include "base/engine_config.h"

namespace quib {

void ConsoleAddScriptOutput(std::string_view text) {
  if (!g_config.dev_mode) return;
  while (true) {
    size_t end = text.find('\n');
    // Empty lines are dropped, as the console drops them; one write per line keeps it whole
    // beside the log's own stderr lines.
    std::string line(text.substr(0, end));
    if (!line.empty()) {
      line.push_back('\n');
      std::fwrite(line.data(), 1, line.size(), stderr);
    }
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  std::fflush(stderr);
}

}  // namespace quib
