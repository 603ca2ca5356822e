// log, print and msg: the script's messages to the log, the console and the player.
#include <set>
#include <string>
#include <string_view>

#include "diag/log.h"
#include "platform/message_box.h"
#include "script/lua_api_args.h"
#include "script/lua_api_console.h"
#include "script/lua_api_system.h"
#include "script/lua_guard.h"

namespace quib {
namespace {

// Longest message box text, in characters.
constexpr size_t kMessageCharacterLimit = 1023;

// The ids of boxes answered Ignore or Abort: they are not shown again.
std::set<int>& DismissedMessageIds() {
  static std::set<int> ids;
  return ids;
}

// text cut after limit UTF-8 characters (never inside one).
std::string_view CutToCharacters(std::string_view text, size_t limit) {
  size_t characters = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    bool starts_character = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    if (starts_character && characters++ == limit) return text.substr(0, i);
  }
  return text;
}

// The text argument at index 1, or nothing when it is neither a string nor a number.
bool TextArgument(lua_State* state, std::string_view& text) {
  size_t length = 0;
  const char* data = ApiArgString(state, 1, &length);
  if (!data) return false;
  text = std::string_view(data, length);
  return true;
}

// log (text): one line through the engine log, never read as a format.
int ScriptLog(lua_State* state) {
  std::string_view text;
  if (TextArgument(state, text)) LogText(text);
  return 0;
}

// print (text): script output for the developer console.
int ScriptPrint(lua_State* state) {
  std::string_view text;
  if (TextArgument(state, text)) ConsoleAddScriptOutput(text);
  return 0;
}

// msg (text, id): a message box. A positive id gives Abort, Retry and Ignore; Ignore or Abort
// keep that id's box from showing again, and Abort also closes the main window.
int ScriptMsg(lua_State* state) {
  std::string_view argument;
  if (!TextArgument(state, argument)) argument = std::string_view();
  std::string text(CutToCharacters(argument, kMessageCharacterLimit));
  int id = ApiArgRoundedInt(state, 2);
  if (id <= 0) {
    ShowMessageBox("QUIB message", text.c_str(), MessageBoxIcon::kInformation);
    return 0;
  }
  if (DismissedMessageIds().count(id)) return 0;
  std::string title = "QUIB message [" + std::to_string(id) + "]";
  MessageBoxAnswer answer = AskAbortRetryIgnore(title.c_str(), text.c_str());
  if (answer == MessageBoxAnswer::kRetry) return 0;
  DismissedMessageIds().insert(id);
  if (answer == MessageBoxAnswer::kAbort) PostCloseToMainWindow();
  return 0;
}

}  // namespace

void RegisterMessageFunctions(lua_State* state) {
  LuaRegisterFunction<ScriptLog>(state, "log");
  LuaRegisterFunction<ScriptPrint>(state, "print");
  LuaRegisterFunction<ScriptMsg>(state, "msg");
}

}  // namespace quib
