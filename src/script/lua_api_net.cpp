// net_*: background HTTP requests and opening a web page.
#include <cstdint>
#include <optional>
#include <string_view>

#include "diag/log.h"
#include "net/net_manager.h"
#include "platform/open_web.h"
#include "platform/window.h"
#include "script/lua_api_args.h"
#include "script/lua_api_system.h"
#include "script/lua_guard.h"

namespace quib {
namespace {

std::string_view StringArg(lua_State* state, int index) {
  size_t length = 0;
  const char* text = ApiArgString(state, index, &length);
  return text ? std::string_view(text, length) : std::string_view();
}

// A job id: a number rounded to the nearest integer; anything else is 0, which names no job.
int64_t JobIdArg(lua_State* state, int index) { return ApiArgRoundedInt(state, index); }

// net_open_web (url): opens the page in the user's browser and minimizes the window. Only
// http:// and https:// pages are opened; the window stays when nothing could be opened.
int ScriptNetOpenWeb(lua_State* state) {
  if (lua_type(state, 1) != LUA_TSTRING) return 0;
  std::string_view url = StringArg(state, 1);
  if (!IsOpenableWebUrl(url)) {
    LogPrintf("Net: only http:// and https:// pages are opened");
    return 0;
  }
  if (!OpenWebPage(url)) {
    LogPrintf("Net: the web page opener could not be started");
    return 0;
  }
  MinimizeWindow();
  return 0;
}

// net_get (url, user, password) -> job id, 0 when the request could not be made.
int ScriptNetGet(lua_State* state) {
  int64_t id = TheNetManager().Get(StringArg(state, 1), StringArg(state, 2), StringArg(state, 3));
  lua_pushnumber(state, static_cast<lua_Number>(id));
  return 1;
}

// net_post_begin (url, user, password) -> job id of a POST waiting for its values, or 0.
int ScriptNetPostBegin(lua_State* state) {
  int64_t id =
      TheNetManager().PostBegin(StringArg(state, 1), StringArg(state, 2), StringArg(state, 3));
  lua_pushnumber(state, static_cast<lua_Number>(id));
  return 1;
}

// net_post_value (id, name, value) -> whether the pair joined the form.
int ScriptNetPostValue(lua_State* state) {
  bool added =
      TheNetManager().PostValue(JobIdArg(state, 1), StringArg(state, 2), StringArg(state, 3));
  lua_pushboolean(state, added);
  return 1;
}

// net_post_end (id, keep = true) -> whether the POST was sent.
int ScriptNetPostEnd(lua_State* state) {
  bool keep = ApiArgBooleanOnly(state, 2, true);
  lua_pushboolean(state, TheNetManager().PostEnd(JobIdArg(state, 1), keep));
  return 1;
}

// net_status (id) -> "idle", "busy", "ok" or "error".
int ScriptNetStatus(lua_State* state) {
  static const char* const kNames[] = {"idle", "busy", "ok", "error"};
  int status = TheNetManager().Status(JobIdArg(state, 1));
  lua_pushstring(state, kNames[status >= 0 && status <= 3 ? status : 3]);
  return 1;
}

// net_output (id, as_text = true) -> the body received so far (or a failed job's error
// text), nil when there is none.
int ScriptNetOutput(lua_State* state) {
  bool as_text = ApiArgBooleanOnly(state, 2, true);
  std::optional<std::string_view> output = TheNetManager().Output(JobIdArg(state, 1), as_text);
  if (output) {
    lua_pushlstring(state, output->data(), output->size());
  } else {
    lua_pushnil(state);
  }
  return 1;
}

// net_release (id) -> whether a job was destroyed.
int ScriptNetRelease(lua_State* state) {
  lua_pushboolean(state, TheNetManager().Release(JobIdArg(state, 1)));
  return 1;
}

}  // namespace

void RegisterNetworkFunctions(lua_State* state) {
  LuaRegisterFunction<ScriptNetOpenWeb>(state, "net_open_web");
  LuaRegisterFunction<ScriptNetGet>(state, "net_get");
  LuaRegisterFunction<ScriptNetPostBegin>(state, "net_post_begin");
  LuaRegisterFunction<ScriptNetPostValue>(state, "net_post_value");
  LuaRegisterFunction<ScriptNetPostEnd>(state, "net_post_end");
  LuaRegisterFunction<ScriptNetStatus>(state, "net_status");
  LuaRegisterFunction<ScriptNetOutput>(state, "net_output");
  LuaRegisterFunction<ScriptNetRelease>(state, "net_release");
}

}  // namespace quib
