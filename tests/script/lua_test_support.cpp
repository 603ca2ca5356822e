/*
 * Gives each scripting test a fresh Lua state and a log file of its own, then restores the global
 * config afterwards. SetUp saves the two config flags, turns logging on and dev mode off, creates
 * a unique temporary file and points the log at it before the state exists. TearDown closes the
 * state, releases script handles, detaches and deletes the log file, and puts the flags back. Run
 * and Eval compile a chunk and call it through LuaCallProtected, while LogText and LogCount read
 * the log file back.
 */
#include "script/lua_test_support.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/engine_config.h"
#include "diag/log.h"
#include "script/lua_api_graphics.h"
#include "script/lua_base.h"

namespace quib::test {

void LuaTest::SetUp() {
  saved_create_log_ = g_config.create_log;
  saved_dev_mode_ = g_config.dev_mode;
  g_config.create_log = true;
  g_config.dev_mode = false;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quib-lua-log-XXXXXX";
  // mkstemp rewrites the XXXXXX in the buffer and creates the file; only the name is needed, so
  // the descriptor is closed at once.
  int fd = mkstemp(pattern.data());
  ASSERT_GE(fd, 0);
  close(fd);
  log_path_ = pattern;
  LogSetFile(log_path_);
  LuaCreateState();
  state_ = TheLuaState();
  ASSERT_NE(state_, nullptr);
}

void LuaTest::TearDown() {
  LuaCloseState();
  // As at engine shutdown: what scripts still held through handles goes with the state.
  ReleaseScriptHandles();
  EXPECT_EQ(TheLuaState(), nullptr);
  LogSetFile("");
  unlink(log_path_.c_str());
  g_config.create_log = saved_create_log_;
  g_config.dev_mode = saved_dev_mode_;
}

void LuaTest::Run(const std::string& code) {
  ASSERT_EQ(luaL_loadbuffer(state_, code.data(), code.size(), "=test"), 0)
      << lua_tostring(state_, -1);
  LuaCallProtected(0, 0, "test", "lua_test_support.cpp", 1);
}

std::string LuaTest::Eval(const std::string& expression) {
  std::string code = "return tostring(" + expression + ")";
  EXPECT_EQ(luaL_loadbuffer(state_, code.data(), code.size(), "=eval"), 0);
  LuaCallProtected(0, 1, "eval", "lua_test_support.cpp", 2);
  std::string value = lua_tostring(state_, -1);
  lua_pop(state_, 1);
  return value;
}

std::string LuaTest::LogText() const {
  std::ifstream file(log_path_);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

int LuaTest::LogCount(std::string_view part) const {
  std::string text = LogText();
  int count = 0;
  // Each search restarts one past the last match, so overlapping matches count: part "aa" in "aaa"
  // gives 2.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

}  // namespace quib::test
