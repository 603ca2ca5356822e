// The settings-table readers.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "script/lua_base.h"
#include "script/lua_test_support.h"

namespace quib::test {
namespace {

class LuaTableReadersTest : public LuaTest {
 protected:
  // Pushes the value of a Lua expression.
  void Push(const std::string& expression) {
    std::string code = "return " + expression;
    ASSERT_EQ(luaL_loadbuffer(state_, code.data(), code.size(), "=push"), 0);
    LuaCallProtected(0, 1, "push", __FILE__, __LINE__);
  }
};

TEST_F(LuaTableReadersTest, ReadersAnswerPerFieldType) {
  struct Case {
    const char* value;  // the field `k` of the table
    bool has_string;
    bool has_number;
    bool has_boolean;
    std::optional<std::string> string;
    double number;
    bool boolean;
  };
  const Case cases[] = {
      {"'text'", true, false, false, "text", 0, false},
      {"'12.5'", true, true, false, "12.5", 12.5, false},
      {"' 0x10 '", true, true, false, " 0x10 ", 16, false},
      {"3", true, true, false, "3", 3, false},
      {"0.1", true, true, false, "0.1", 0.1, false},
      {"true", false, false, true, std::nullopt, 0, true},
      {"false", false, false, true, std::nullopt, 0, false},
      {"nil", false, false, false, std::nullopt, 0, false},
      {"{}", false, false, false, std::nullopt, 0, false},
      {"print", false, false, false, std::nullopt, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Push(std::string("{k = ") + c.value + "}");
    int top = lua_gettop(state_);
    EXPECT_EQ(LuaTableHasString(state_, "k"), c.has_string);
    EXPECT_EQ(LuaTableHasNumber(state_, "k"), c.has_number);
    EXPECT_EQ(LuaTableHasBoolean(state_, "k"), c.has_boolean);
    EXPECT_EQ(LuaTableGetString(state_, "k"), c.string);
    EXPECT_DOUBLE_EQ(LuaTableGetNumber(state_, "k"), c.number);
    EXPECT_EQ(LuaTableGetBoolean(state_, "k"), c.boolean);
    EXPECT_EQ(lua_gettop(state_), top);
    lua_pop(state_, 1);
  }
}

TEST_F(LuaTableReadersTest, NonTableTopAnswersNothingAndKeepsTheStack) {
  for (const char* value : {"nil", "5", "'k'", "true", "print"}) {
    SCOPED_TRACE(value);
    Push(value);
    int top = lua_gettop(state_);
    EXPECT_FALSE(LuaTableHasString(state_, "k"));
    EXPECT_FALSE(LuaTableHasNumber(state_, "k"));
    EXPECT_FALSE(LuaTableHasBoolean(state_, "k"));
    EXPECT_EQ(LuaTableGetString(state_, "k"), std::nullopt);
    EXPECT_EQ(LuaTableGetNumber(state_, "k"), 0);
    EXPECT_FALSE(LuaTableGetBoolean(state_, "k"));
    EXPECT_EQ(lua_gettop(state_), top);
    lua_pop(state_, 1);
  }
  // An empty stack too.
  EXPECT_EQ(LuaTableGetString(state_, "k"), std::nullopt);
  EXPECT_EQ(lua_gettop(state_), 0);
}

TEST_F(LuaTableReadersTest, MetatablesCanNeitherRaiseNorSupplyValues) {
  // Called outside any protected call: a raising __index would end the process.
  Push("setmetatable({own = 'yes'}, {__index = function() error('no reads') end})");
  EXPECT_EQ(LuaTableGetString(state_, "own"), "yes");
  EXPECT_EQ(LuaTableGetString(state_, "other"), std::nullopt);
  EXPECT_FALSE(LuaTableHasNumber(state_, "other"));
  lua_pop(state_, 1);
  Push("setmetatable({}, {__index = {k = 'from metatable'}})");
  EXPECT_FALSE(LuaTableHasString(state_, "k"));
  lua_pop(state_, 1);
}

TEST_F(LuaTableReadersTest, StringOutlivesTheTable) {
  Push("{k = string.rep('abc', 100)}");
  std::optional<std::string> text = LuaTableGetString(state_, "k");
  lua_pop(state_, 1);
  lua_gc(state_, LUA_GCCOLLECT, 0);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(text->size(), 300u);
  EXPECT_EQ(text->substr(0, 6), "abcabc");
}

// Everything the readers answer for key, as one text.
std::string ReadAll(lua_State* state, const char* key) {
  std::optional<std::string> text = LuaTableGetString(state, key);
  return std::to_string(LuaTableHasString(state, key)) +
         std::to_string(LuaTableHasNumber(state, key)) +
         std::to_string(LuaTableHasBoolean(state, key)) + "|" + text.value_or("(none)") + "|" +
         std::to_string(LuaTableGetNumber(state, key)) + "|" +
         std::to_string(LuaTableGetBoolean(state, key));
}

TEST_F(LuaTableReadersTest, SettingsKeysScopeAnswersExactlyAsPlainReads) {
  // Tables with few keys (the scope lists them), keys that differ by a prefix, a suffix after
  // a zero byte, keys that are not strings, and more keys than the scope lists.
  const char* tables[] = {
      "{}",
      "{x = 5, y = '7', bitmap = 'a.png'}",
      "{xx = 1, [1] = 'x', [true] = 2, enabled = false, ['x\\0y'] = 3}",
      "(function() local t = {z = 4} for i = 1, 20 do t['k' .. i] = i end return t end)()",
      "setmetatable({x = 1}, {__index = {y = 2}})",
  };
  const char* keys[] = {"x", "y", "z", "xx", "bitmap", "enabled", "k1", "k20", "k21", "missing",
                        ""};
  for (const char* table : tables) {
    SCOPED_TRACE(table);
    Push(table);
    std::vector<std::string> plain;
    for (const char* key : keys) plain.push_back(ReadAll(state_, key));
    int top = lua_gettop(state_);
    {
      LuaSettingsKeys present(state_, -1);
      EXPECT_EQ(lua_gettop(state_), top);
      for (size_t i = 0; i < std::size(keys); ++i) {
        SCOPED_TRACE(keys[i]);
        EXPECT_EQ(ReadAll(state_, keys[i]), plain[i]);
        EXPECT_EQ(lua_gettop(state_), top);
      }
    }
    lua_pop(state_, 1);
  }
}

TEST_F(LuaTableReadersTest, SettingsKeysScopeLeavesOtherTablesAlone) {
  Push("{a = 1}");
  LuaSettingsKeys outer(state_, -1);
  // Another table on top (a nested settings table) is read in full.
  Push("{b = 2}");
  EXPECT_EQ(LuaTableGetNumber(state_, "b"), 2);
  {
    // An inner scope for it, then back to the outer one.
    LuaSettingsKeys inner(state_, -1);
    EXPECT_EQ(LuaTableGetNumber(state_, "b"), 2);
    EXPECT_FALSE(LuaTableHasNumber(state_, "a"));
  }
  lua_pop(state_, 1);
  EXPECT_EQ(LuaTableGetNumber(state_, "a"), 1);
  EXPECT_FALSE(LuaTableHasNumber(state_, "b"));
  // A scope over a value that is not a table filters nothing.
  Push("5");
  LuaSettingsKeys none(state_, -1);
  lua_pop(state_, 1);
  EXPECT_EQ(LuaTableGetNumber(state_, "a"), 1);
  lua_pop(state_, 1);
}

}  // namespace
}  // namespace quib::test
