/*
 * Joins the developer console to the engine. ConsoleConnectLog sends log lines into it, and
 * ConsoleStart and ConsoleStop load and save its history through storage. ConsoleUpdate polls the
 * keys each frame and hands each entered line to the Lua state. The console only takes frames in
 * developer mode.
 */
#include "app/console_hooks.h"

#include <string>
#include <string_view>

#include "base/engine_config.h"
#include "diag/console.h"
#include "diag/log.h"
#include "input/input.h"
#include "script/lua_base.h"
#include "storage/file_system_container.h"
#include "storage/storage.h"

namespace quib {
namespace {

// Read from any mounted container at start, but written only to the writable container.
constexpr const char* kHistoryFile = "console_history.txt";

// The key left of 1.
constexpr int kKeyConsole = 192;
constexpr int kKeyBackspace = 8;
constexpr int kKeyEnter = 13;
constexpr int kKeyEscape = 27;
constexpr int kKeyEnd = 35;
constexpr int kKeyHome = 36;
constexpr int kKeyLeft = 37;
constexpr int kKeyUp = 38;
constexpr int kKeyRight = 39;
constexpr int kKeyDown = 40;
constexpr int kKeyDelete = 46;

// The console key is read twice: a fresh strike alone drives toggle_struck, while
// console_key_pressed also counts key repeats. The other keys count repeats, so holding one acts
// again and again.
ConsoleInput ReadConsoleInput() {
  ConsoleInput input;
  input.toggle_struck = KeyStruck(kKeyConsole);
  input.console_key_pressed = KeyStruckOrRepeated(kKeyConsole);
  input.up = KeyStruckOrRepeated(kKeyUp);
  input.down = KeyStruckOrRepeated(kKeyDown);
  input.left = KeyStruckOrRepeated(kKeyLeft);
  input.right = KeyStruckOrRepeated(kKeyRight);
  input.home = KeyStruckOrRepeated(kKeyHome);
  input.end = KeyStruckOrRepeated(kKeyEnd);
  input.del = KeyStruckOrRepeated(kKeyDelete);
  input.backspace = KeyStruckOrRepeated(kKeyBackspace);
  input.escape = KeyStruckOrRepeated(kKeyEscape);
  input.enter = KeyStruckOrRepeated(kKeyEnter);
  input.typed = TypedCharacters();
  return input;
}

}  // namespace

void ConsoleConnectLog() {
  LogSetConsoleSink(
      [](std::string_view line) { TheConsole().addOutputLocked(line, kConsoleLogLine); });
}

void ConsoleStart() {
  FileBuffer file = TheStorage().LoadFile(kHistoryFile, false);
  // A missing history file leaves the history as it was.
  if (file) TheConsole().loadHistory(file.text());
}

void ConsoleStop() {
  std::string text = TheConsole().historyText();
  FileSystemContainer* writable = TheStorage().writable();
  // An empty history writes nothing, so any file already saved stays; with no writable container
  // nothing is saved.
  if (text.empty() || !writable) return;
  writable->Save(kHistoryFile, text.data(), text.size(), true, false, false);
}

bool ConsoleUpdate(float dt) {
  if (!g_config.dev_mode) return false;
  // Each entered line is handed to LuaDoString as a C string; the loop's frame is skipped whenever
  // update returns true.
  return TheConsole().update(dt, ReadConsoleInput(),
                             [](const std::string& line) { LuaDoString(line.c_str()); });
}

}  // namespace quib
