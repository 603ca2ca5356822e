// The Lua host: lifecycle callbacks, script files and strings, protected calls and reports.
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/engine_config.h"
#include "diag/log.h"
#include "script/lua_base.h"
#include "script/lua_guard.h"
#include "script/lua_test_support.h"
#include "script/music_notice.h"
#include "storage/storage.h"

namespace quib::test {
namespace {

// What the script's `record` calls saw: "name(arg,arg)".
std::vector<std::string>& Records() {
  // One list for the whole test process; LuaHostTest::SetUp clears it, so each test sees only its
  // own calls.
  static std::vector<std::string> records;
  return records;
}

// Builds one entry per call from the first argument as the name, then each further argument's type
// name, with numbers followed by their text, so record('update', 0.25) is stored as "update(number
// 0.25)". The type name is read before lua_tostring, which in standard Lua turns a number on the
// stack into a string in place. It returns no results to the script.
int Record(lua_State* state) {
  std::string entry = lua_tostring(state, 1);
  entry += "(";
  for (int i = 2; i <= lua_gettop(state); ++i) {
    if (i > 2) entry += ",";
    entry += luaL_typename(state, i);
    if (lua_type(state, i) == LUA_TNUMBER) entry += std::string(" ") + lua_tostring(state, i);
  }
  entry += ")";
  Records().push_back(entry);
  return 0;
}

// An API function that fails fatally while it owns heap memory: the guard must let the
// string be destroyed (the leak checker sees it otherwise).
int Explode(lua_State*) {
  // The string is still alive when QUIB_ERROR fires. The tests expect an ErrorException here, so
  // the C++ unwind runs its destructor.
  std::string owned(200, 'x');
  QUIB_ERROR("explode with %zu bytes held", owned.size());
}

// Raises through a longjmp, so nothing with a destructor may be alive here.
int RaiseLong(lua_State* state) {
  // Static, so nothing with a destructor is on this frame when the raise jumps out. At 3000
  // characters it is longer than the 1020-character message the test expects to get back.
  static const std::string long_text(3000, 'y');
  LuaRaiseError(state, "raised %s", long_text.c_str());
}

// For each test this fixture makes a fresh temporary game directory and adds it to storage,
// registers the engine API and adds `record`. TearDown runs the base fixture's teardown before
// shutting storage down and deleting the directory.
class LuaHostTest : public LuaTest {
 protected:
  void SetUp() override {
    LuaTest::SetUp();
    Records().clear();
    ClearMusicStopped();
    // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array, not a
    // literal.
    char pattern[] = "/tmp/quib-lua-game-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    game_dir_ = pattern;
    ASSERT_TRUE(TheStorage().AddFileSystemContainer(game_dir_, false));
    LuaRegisterApi();
    LuaRegisterFunction<Record>(state_, "record");
  }

  void TearDown() override {
    LuaTest::TearDown();
    TheStorage().Shutdown();
    std::filesystem::remove_all(game_dir_);
  }

  void WriteScript(const std::string& name, const std::string& text) {
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before a script load reads it.
    std::ofstream(game_dir_ + "/" + name) << text;
  }

  std::string game_dir_;
};

// Each lifecycle callback records its own name and arguments, so Records() shows the exact order
// the host called them in.
constexpr char kRecordingGame[] = R"(
function boot(...) record('boot', ...) end
function init(...) record('init', ...) end
function update(...) record('update', ...) end
function render(...) record('render', ...) end
function destroy(...) record('destroy', ...) end
)";

TEST_F(LuaHostTest, HeadlessGameRunsItsCallbacksInOrder) {
  WriteScript("init.lua", kRecordingGame);
  EXPECT_TRUE(LuaDoFile("init.lua"));
  LuaBoot();
  LuaInit();
  for (int frame = 0; frame < 3; ++frame) {
    GameUpdate(0.25f);
    GameRender();
  }
  LuaDestroy();
  // Each GameUpdate(0.25f) reaches update as one number argument; boot, init, render and destroy
  // get none.
  const std::vector<std::string> expected = {
      "boot()",   "init()",   "update(number 0.25)", "render()", "update(number 0.25)",
      "render()", "update(number 0.25)", "render()", "destroy()"};
  EXPECT_EQ(Records(), expected);
  EXPECT_EQ(lua_gettop(state_), 0);
}

// With only update and render defined, the optional hooks must do nothing and LuaOnExit returns
// false, three times over. Once they are defined, each runs and LuaOnExit returns true.
TEST_F(LuaHostTest, OptionalCallbacksAreSkippedWhenAbsentAndCalledWhenDefined) {
  Run("function update() end function render() end");
  for (int round = 0; round < 3; ++round) {
    LuaOnLostFocus();
    LuaOnRegainedFocus();
    LuaRecreate();
    EXPECT_FALSE(LuaOnExit());
    LuaDestroy();
  }
  EXPECT_EQ(lua_gettop(state_), 0);
  EXPECT_TRUE(Records().empty());

  Run("function on_lost_focus(...) record('lost', ...) end "
      "function on_regained_focus(...) record('regained', ...) end "
      "function recreate(...) record('recreate', ...) end "
      "function exit(...) record('exit', ...) end");
  LuaOnLostFocus();
  LuaOnRegainedFocus();
  LuaRecreate();
  EXPECT_TRUE(LuaOnExit());
  const std::vector<std::string> expected = {"lost()", "regained()", "recreate()", "exit()"};
  EXPECT_EQ(Records(), expected);
  EXPECT_EQ(lua_gettop(state_), 0);
}

TEST_F(LuaHostTest, ErrorInUpdateIsFatalWithTracebackReport) {
  // The error is raised one call below update, so the traceback must name helper as well as the
  // message.
  Run("function helper() error('update broke') end function update(dt) helper() end");
  EXPECT_THROW(LuaUpdate(0.5), ErrorException);
  std::string log = LogText();
  EXPECT_NE(log.find("LUA ERROR [2 - Runtime error],  [C source]: LuaUpdate <"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("update broke"), std::string::npos);
  EXPECT_NE(log.find("stack traceback:"), std::string::npos);
  EXPECT_NE(log.find("helper"), std::string::npos);
  EXPECT_EQ(lua_gettop(state_), 0);
}

TEST_F(LuaHostTest, ErrorValuesAndMissingCallbacksInReports) {
  struct Case {
    const char* script;
    const char* expected;
  };
  // The report turns a table error value into a placeholder, a number into its text, and a missing
  // render into Lua's own call error.
  const Case cases[] = {
      {"function render() error({}) end", "(error with no message)"},
      {"function render() error(42) end", "42"},
      {"render = nil", "attempt to call a nil value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Run(c.script);
    std::string before = LogText();
    EXPECT_THROW(LuaRender(), ErrorException);
    // LogText keeps growing across cases, so only the part after this case's starting length is
    // searched.
    std::string log = LogText().substr(before.size());
    EXPECT_NE(log.find("LUA ERROR [2 - Runtime error],  [C source]: LuaRender <"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(c.expected), std::string::npos) << log;
    EXPECT_EQ(lua_gettop(state_), 0);
  }
}

TEST_F(LuaHostTest, ProtectedCallReportFormsWithoutTagOrFile) {
  // Level 0 leaves the message without a position prefix, so the report shows exactly "plain".
  Run("function f() error('plain', 0) end");
  lua_getglobal(state_, "f");
  EXPECT_THROW(LuaCallProtected(0, 0, nullptr, nullptr, 0), ErrorException);
  // With neither tag nor file the header takes the short form; a tag with no file gives "?" and
  // the line number 7.
  EXPECT_NE(LogText().find("LUA ERROR [2] = Runtime error\nplain\nstack traceback:"),
            std::string::npos)
      << LogText();
  lua_getglobal(state_, "f");
  EXPECT_THROW(LuaCallProtected(0, 0, "Tagged", nullptr, 7), ErrorException);
  EXPECT_NE(LogText().find("[C source]: Tagged <?:7>\nplain"), std::string::npos);
}

TEST_F(LuaHostTest, ProtectedCallLeavesTheRequestedResults) {
  Run("function pair(a, b) return b, a end");
  // The caller's 99 must stay below; the call replaces the function and its two arguments with
  // exactly two results, so pair(1, 2) leaves 99, 2, 1.
  lua_pushinteger(state_, 99);  // something of the caller's below
  lua_getglobal(state_, "pair");
  lua_pushinteger(state_, 1);
  lua_pushinteger(state_, 2);
  LuaCallProtected(2, 2, "test", __FILE__, __LINE__);
  ASSERT_EQ(lua_gettop(state_), 3);
  EXPECT_EQ(lua_tointeger(state_, 1), 99);
  EXPECT_EQ(lua_tointeger(state_, 2), 2);
  EXPECT_EQ(lua_tointeger(state_, 3), 1);
  lua_settop(state_, 0);
}

TEST_F(LuaHostTest, TracebackHandlerWithoutDebugReturnsTheErrorUnchanged) {
  // Without the debug table the handler hands the error back unchanged, so no traceback appears,
  // though the report still names its lua_base.cpp position.
  Run("debug = nil function render() error('bare', 0) end");
  EXPECT_THROW(LuaRender(), ErrorException);
  std::string log = LogText();
  EXPECT_NE(log.find("lua_base.cpp:"), std::string::npos) << log;
  EXPECT_NE(log.find("\nbare\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("stack traceback:"), std::string::npos);
}

TEST_F(LuaHostTest, FileErrors) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // A syntax error reports code 3 and the chunk name; a runtime error while running the file
  // reports code 2.
  const Case cases[] = {
      {"x = = 1",
       "LUA ERROR [3 - Syntax error during pre-compilation] during loading file: "
       "\"broken.lua\"\n[string \"broken.lua\"]:1:"},
      {"local function inner() error('run failed') end inner()",
       "LUA ERROR [2 - Runtime error] during loading file: \"broken.lua\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    WriteScript("broken.lua", c.text);
    std::string before = LogText();
    EXPECT_THROW(LuaDoFile("broken.lua"), ErrorException);
    std::string log = LogText().substr(before.size());
    EXPECT_NE(log.find(c.expected), std::string::npos) << log;
    EXPECT_EQ(lua_gettop(state_), 0);
  }
  EXPECT_NE(LogText().find("stack traceback:"), std::string::npos);
  EXPECT_THROW(LuaDoFile("missing.lua"), ErrorException);
  EXPECT_EQ(lua_gettop(state_), 0);
}

TEST_F(LuaHostTest, DoFileRunsWithResultsDiscarded) {
  // The second LuaDoFile runs the file again rather than reusing it, making loaded 2, and the
  // three returned values are dropped from the stack.
  WriteScript("lib.lua", "loaded = (loaded or 0) + 1 return 1, 2, 3");
  EXPECT_TRUE(LuaDoFile("lib.lua"));
  EXPECT_TRUE(LuaDoFile("lib.lua"));
  EXPECT_EQ(Eval("loaded"), "2");
  EXPECT_EQ(lua_gettop(state_), 0);
}

TEST_F(LuaHostTest, DoStringFailuresAreWarningsAndTheStateStaysUsable) {
  // Both failing strings only log warnings, and the third string must still run on the same state.
  LuaDoString("x = = 1");
  LuaDoString("error('runtime')");
  LuaDoString("value = 5");
  EXPECT_EQ(Eval("value"), "5");
  std::string log = LogText();
  EXPECT_NE(log.find("WARNING AT"), std::string::npos);
  EXPECT_NE(log.find("LUA ERROR in dostring: \"x = = 1\""), std::string::npos) << log;
  EXPECT_NE(log.find("LUA ERROR in dostring: \"error('runtime')\""), std::string::npos);
  EXPECT_EQ(log.find("ERROR AT"), std::string::npos);
  EXPECT_EQ(lua_gettop(state_), 0);
}

TEST_F(LuaHostTest, FatalErrorInsideAnApiFunctionUnwindsCppAndReportsOnce) {
  LuaRegisterFunction<Explode>(state_, "explode");
  // The fatal error inside the API function reaches the test as an ErrorException and is logged
  // once, not again by the Lua error path.
  EXPECT_THROW(Run("explode()"), ErrorException);
  EXPECT_EQ(LogCount("ERROR AT"), 1) << LogText();
  EXPECT_EQ(LogCount("explode with 200 bytes held"), 1);
  // A console command that reaches a fatal error ends the engine too, without a warning.
  EXPECT_THROW(LuaDoString("explode()"), ErrorException);
  EXPECT_EQ(LogCount("ERROR AT"), 2);
  EXPECT_EQ(LogCount("WARNING AT"), 0);
  EXPECT_EQ(lua_gettop(state_), 0);
}

TEST_F(LuaHostTest, RaisedErrorIsCutAndCarriesNoPosition) {
  LuaRegisterFunction<RaiseLong>(state_, "raise_long");
  // pcall catches the raised error; its message must be cut to 1020 characters and start with
  // "raised", with no "file:line:" position in front.
  Run("function render() local ok, message = pcall(raise_long) caught = message end");
  LuaRender();
  std::string caught = Eval("caught");
  EXPECT_EQ(caught.size(), 1020u);
  EXPECT_EQ(caught.rfind("raised yyy", 0), 0u);
}

TEST_F(LuaHostTest, MusicStoppedReachesTheScriptOnceAfterUpdate) {
  Run("function update(...) record('update', ...) end "
      "function music_stopped(...) record('music_stopped', ...) end");
  // The notice is delivered inside the first LuaUpdate after it was posted, after update itself,
  // and the next update delivers nothing.
  PostMusicStopped("theme.ogg");
  LuaUpdate(0.1);
  LuaUpdate(0.1);
  const std::vector<std::string> expected = {"update(number 0.1)", "music_stopped(string)",
                                             "update(number 0.1)"};
  EXPECT_EQ(Records(), expected);
  Run("function music_stopped(name) last_music = name end");
  PostMusicStopped("intro.ogg");
  LuaUpdate(0.1);
  EXPECT_EQ(Eval("last_music"), "intro.ogg");

  // Without the global the notice is dropped, not kept for later.
  Run("music_stopped = nil last_music = nil");
  PostMusicStopped("dropped.ogg");
  LuaUpdate(0.1);
  Run("function music_stopped(name) last_music = name end");
  LuaUpdate(0.1);
  EXPECT_EQ(Eval("last_music"), "nil");
  EXPECT_EQ(lua_gettop(state_), 0);
}

TEST_F(LuaHostTest, EngineGlobalsAndTablesSurviveScriptsThatReplaceThem) {
  EXPECT_EQ(Eval("dev_mode"), "false");
  EXPECT_EQ(Eval("quib.platform .. ' ' .. quib.language .. ' ' .. quib.app_build"), "win32 en 0");
  EXPECT_EQ(Eval("type(mouse)"), "table");
  // Scripts replace mouse and quib and install a touchpad whose metatable raises on any read or
  // write; the engine's frame must get through all of this. rawget reads past the metatable, and
  // false there shows the frame stored is_pinching without tripping it. mouse stays 5.
  Run("function update() end function render() end "
      "mouse = 5 quib = nil "
      "touchpad = setmetatable({}, {__newindex = function() error('no writes') end, "
      "__index = function() error('no reads') end})");
  GameUpdate(0.1f);
  GameRender();
  EXPECT_EQ(Eval("rawget(touchpad, 'is_pinching')"), "false");
  EXPECT_EQ(Eval("mouse"), "5");
  EXPECT_EQ(lua_gettop(state_), 0);
}

// Scripts get the same libraries on either Lua. On LuaJIT the compiler is on (its jit library
// set it up), though that library's table is not offered to scripts.
TEST_F(LuaHostTest, ScriptsSeeTheSameLibrariesAndLuaJitCompiles) {
  EXPECT_EQ(Eval("type(string) .. type(table) .. type(math) .. type(debug)"),
            "tabletabletabletable");
  EXPECT_EQ(Eval("type(jit) .. type(io) .. type(os) .. type(package)"), "nilnilnilnil");
#ifdef LUAJIT_VERSION
  // The jit library is found through the registry's _LOADED table even though the global jit is
  // nil; jit.status() returns whether the compiler is on as its first result.
  lua_getfield(state_, LUA_REGISTRYINDEX, "_LOADED");
  lua_getfield(state_, -1, LUA_JITLIBNAME);
  ASSERT_TRUE(lua_istable(state_, -1));
  lua_getfield(state_, -1, "status");
  lua_call(state_, 0, 1);
  EXPECT_TRUE(lua_toboolean(state_, -1));
  // Pops the status result, the jit table and _LOADED.
  lua_pop(state_, 3);
#endif
}

// Raises an error with no protected call anywhere on its thread's stack.
void* RaiseUnprotected(void* state) {
  // Runs on its own thread, so no protected call is on this stack and lua_error goes to the panic
  // handler.
  lua_State* lua = static_cast<lua_State*>(state);
  lua_pushstring(lua, "outside any protected call");
  lua_error(lua);
  return nullptr;
}

TEST_F(LuaHostTest, PanicPrintsAndExitsInsteadOfJumpingNowhere) {
  // On a thread of its own: the death test's statement runs inside a catch-all, which would
  // take LuaJIT's error (raised by unwinding) for an exception.
  EXPECT_EXIT(
      {
        pthread_t thread;
        pthread_create(&thread, nullptr, RaiseUnprotected, state_);
        pthread_join(thread, nullptr);
      },
      ::testing::ExitedWithCode(EXIT_FAILURE),
      "PANIC: unprotected error in call to Lua API \\(outside any protected call\\)");
}

// With the state closed, destroy, update and render all return without touching Lua, and the state
// stays null.
TEST_F(LuaHostTest, LuaDestroyWithoutStateDoesNothing) {
  LuaCloseState();
  LuaDestroy();
  GameUpdate(0.1f);
  GameRender();
  EXPECT_EQ(TheLuaState(), nullptr);
}

}  // namespace
}  // namespace quib::test
