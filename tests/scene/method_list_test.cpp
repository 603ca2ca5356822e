// The method list every object table of a scene class is filled from.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "scene/game_object.h"
#include "scene_test_support.h"
#include "script/luna.h"

namespace quib::test {
namespace {

using MethodListTest = SceneTest;

// The object's methods are stored with the ones games call every frame first: a key stored
// first keeps its place in the table's hash part, so the per-frame lookups each read one node.
TEST_F(MethodListTest, PerFrameMethodsComeFirstAndEveryMethodOnce) {
  Run("object = GameObject()");
  ASSERT_TRUE(LuaClass::PushMethodTable(state_, LuaMethodTableKey<GameObject>()));
  std::vector<std::string> names;
  for (int i = 1;; i += 2) {
    lua_rawgeti(state_, -1, i);
    if (lua_isnil(state_, -1)) break;
    names.push_back(lua_tostring(state_, -1));
    lua_pop(state_, 1);
    // Each pair's closure is the one the object table holds under its name.
    lua_getglobal(state_, "object");
    lua_getfield(state_, -1, names.back().c_str());
    lua_rawgeti(state_, -3, i + 1);
    EXPECT_TRUE(lua_rawequal(state_, -1, -2)) << names.back();
    lua_pop(state_, 3);
  }
  lua_pop(state_, 2);
  ASSERT_GE(names.size(), 4u);
  const std::vector<std::string> first(names.begin(), names.begin() + 4);
  EXPECT_EQ(first, (std::vector<std::string>{"xy", "set_xy", "x", "y"}));
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
  EXPECT_EQ(static_cast<int>(names.size()), LuaMethodCount<GameObject>());
  // The rest are there too: the table holds exactly the listed methods and field 0.
  Run("fields = 0 for _ in pairs(object) do fields = fields + 1 end");
  EXPECT_EQ(Eval("fields"), std::to_string(names.size() + 1));
}

}  // namespace
}  // namespace quib::test
