#include "script/lua_api_console.h"

#include "diag/log.h"

namespace quib {

void ConsoleAddScriptOutput(std::string_view text) {
  while (true) {
    size_t end = text.find('\n');
    LogText(text.substr(0, end));
    if (end == std::string_view::npos) return;
    text.remove_prefix(end + 1);
  }
}

}  // namespace quib
