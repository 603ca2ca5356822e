// Shared pieces of the scene tests: a Lua state with the engine's API and classes registered,
// an event list scripts append to, helpers to build trees, and the mouse of the next update.
#pragma once

#include <string>

#include "script/lua_test_support.h"

namespace quib::test {

class SceneTest : public LuaTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The events the scripts recorded with ev(...), joined by spaces; the list is emptied.
  std::string Events();
  // The mouse the next scene update sees.
  void SetMouse(float x, float y);
  void SetButtons(bool left_down, bool left_click, bool left_up);
};

}  // namespace quib::test
