/*
 * Gives each scene test a fresh Lua state with the engine API registered, a reset global input and
 * a prelude of script helpers. Scripts record events with ev, and Events reads and empties that
 * list. SetMouse and SetButtons write straight into the global input the next scene update reads.
 */
#include "scene_test_support.h"

#include "input/input.h"
#include "script/lua_base.h"

namespace quib::test {
namespace {

// ev(...) records an event; obj(layer, id, settings) makes, attaches and sets up an object;
// box(object, settings) gives it a box shape.
constexpr const char* kPrelude = R"(
events = {}
function ev(...)
  local parts = {}
  for i = 1, select('#', ...) do parts[#parts + 1] = tostring(select(i, ...)) end
  events[#events + 1] = table.concat(parts, ':')
end
function obj(layer, id, settings)
  local o = GameObject()
  layer:attach_object(o)
  settings = settings or {}
  settings.id = id
  o:setup(settings)
  return o
end
function box(object, settings)
  local b = BoxShapeComponent()
  object:attach_component(b)
  b:setup(settings)
  return b
end
function new_scene(...)
  local s = Scene()
  for _, id in ipairs({...}) do
    local l = Layer()
    s:attach_layer(l)
    l:setup{id = id}
  end
  return s
end
)";

}  // namespace

void SceneTest::SetUp() {
  LuaTest::SetUp();
  // The input is global, so it is reset here and again after the test; otherwise one test's mouse
  // would reach the next.
  TheInput() = InputState{};
  LuaRegisterApi();
  Run(kPrelude);
}

void SceneTest::TearDown() {
  LuaTest::TearDown();
  TheInput() = InputState{};
}

std::string SceneTest::Events() {
  std::string events = Eval("table.concat(events, ' ')");
  Run("events = {}");
  return events;
}

void SceneTest::SetMouse(float x, float y) {
  TheInput().mouse.x = x;
  TheInput().mouse.y = y;
}

void SceneTest::SetButtons(bool left_down, bool left_click, bool left_up) {
  // Only the left button, slot 0, is written; the other buttons keep the values reset in SetUp.
  ButtonState& left = TheInput().mouse.buttons[0];
  left.down = left_down;
  left.click = left_click;
  left.up = left_up;
}

}  // namespace quib::test
