// Shared pieces of the scripting tests: a fresh Lua state per test with the log in a file of
// its own, and helpers to run script code the way the engine does.
#pragma once

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>
#include <string_view>

namespace quib::test {

class LuaTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Compiles code and calls it through LuaCallProtected (tag "test"), as the engine calls a
  // callback. A compile error fails the test.
  void Run(const std::string& code);
  // The value of a global expression, read through a chunk "return <expression>".
  std::string Eval(const std::string& expression);
  // Everything logged so far.
  std::string LogText() const;
  // How many times part occurs in the log.
  int LogCount(std::string_view part) const;

  lua_State* state_ = nullptr;

 private:
  std::string log_path_;
  bool saved_create_log_ = false;
  bool saved_dev_mode_ = false;
};

}  // namespace quib::test
