// The mouse state per update: clicks, releases, wheel countdowns, blocking after a focus
// change, and the position in game coordinates.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/engine_config.h"
#include "input/input.h"
#include "platform/raw_input.h"

namespace quib {
namespace {

class MouseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TheRawInput() = RawInput();
    TheInput() = InputState();
    g_config = EngineConfig();
  }
  void TearDown() override { SetUp(); }

  // One update with the left button in the given raw state; returns the flags the script
  // sees for the left button: "c" click, "d" down, "u" up, "w" wheel up.
  std::string Update(bool left_down) {
    SetRawKey(kKeyLeftButton, left_down);
    UpdateMouse();
    const MouseState& mouse = TheInput().mouse;
    std::string flags;
    if (mouse.buttons[0].click) flags += "c";
    if (mouse.buttons[0].down) flags += "d";
    if (mouse.buttons[0].up) flags += "u";
    if (mouse.wheel_up != 0) flags += "w";
    return flags;
  }
};

TEST_F(MouseTest, ClickAndReleaseLastOneUpdateEach) {
  std::vector<std::string> seen;
  for (bool down : {false, true, true, false, false, true}) seen.push_back(Update(down));
  EXPECT_EQ(seen, (std::vector<std::string>{"", "cd", "d", "u", "", "cd"}));
}

TEST_F(MouseTest, WheelNotchIsVisibleInExactlyOneUpdate) {
  Update(false);
  MouseWheelNotch(true);
  EXPECT_EQ(Update(false), "w");
  EXPECT_EQ(Update(false), "");
  // Two notches before one update still make one visible update.
  MouseWheelNotch(true);
  MouseWheelNotch(true);
  EXPECT_EQ(Update(false), "w");
  EXPECT_EQ(Update(false), "");
  MouseWheelNotch(false);
  UpdateMouse();
  EXPECT_EQ(TheInput().mouse.wheel_down, 1);
  EXPECT_EQ(TheInput().mouse.wheel_up, 0);
}

TEST_F(MouseTest, RegainedFocusBlocksTheButtonsUntilAllAreReleased) {
  struct Step {
    bool left;
    bool right;
    const char* left_flags;
  };
  Update(false);
  ResetInputForFocusChange(true);  // the button that activated the window is down
  MouseWheelNotch(true);           // and the wheel is ignored while blocked
  const Step steps[] = {
      {true, false, ""},  {true, true, ""},    {false, true, ""},  // still one down
      {false, false, ""},                                          // all up: unblocked
      {true, false, "cd"}, {false, false, "u"},
  };
  for (const Step& step : steps) {
    SetRawKey(kKeyRightButton, step.right);
    EXPECT_EQ(Update(step.left), step.left_flags);
    EXPECT_FALSE(TheInput().mouse.buttons[1].click);
  }
}

TEST_F(MouseTest, LostFocusClearsWithoutBlocking) {
  Update(true);
  MouseWheelNotch(true);
  ResetInputForFocusChange(false);
  const MouseState& mouse = TheInput().mouse;
  EXPECT_FALSE(mouse.block_until_released);
  EXPECT_FALSE(mouse.buttons[0].down);
  EXPECT_EQ(mouse.wheel_up, 0);
  // Still held after the reset: a fresh click.
  EXPECT_EQ(Update(true), "cd");
}

TEST_F(MouseTest, OverWindowFollowsTheCursorExceptInFullScreen) {
  TheRawInput().cursor_inside = false;
  UpdateMouse();
  EXPECT_FALSE(TheInput().mouse.over_window);
  g_config.full_screen = true;
  UpdateMouse();
  EXPECT_TRUE(TheInput().mouse.over_window);
}

TEST_F(MouseTest, PositionThroughTheViewMappingWithinTheLogicalSize) {
  // An 800 x 600 game letter-boxed into a 1000 x 600 window: scale 1, offset 100.
  SetMouseViewMapping(1.0f, 1.0f, 100.0f, 0.0f, 800, 600);
  struct Case {
    int client_x, client_y;
    float x, y;
    int game_x, game_y;
  };
  const Case cases[] = {
      {100, 0, 0, 0, 0, 0},       {500, 300, 400, 300, 400, 300},
      {50, -20, 0, 0, 0, 0},      {999, 700, 800, 600, 799, 599},
      {400, 10, 300, 10, 300, 10},
  };
  for (const Case& c : cases) {
    MouseMovedTo(c.client_x, c.client_y);
    EXPECT_FLOAT_EQ(TheInput().mouse.x, c.x) << c.client_x;
    EXPECT_FLOAT_EQ(TheInput().mouse.y, c.y) << c.client_y;
    EXPECT_EQ(MouseGameX(), c.game_x) << c.client_x;
    EXPECT_EQ(MouseGameY(), c.game_y) << c.client_y;
  }
  // Doubled: client pixels 2 x 2 per game pixel; rounding to the nearest game pixel.
  SetMouseViewMapping(2.0f, 2.0f, 0.0f, 0.0f, 800, 600);
  MouseMovedTo(3, 5);
  EXPECT_EQ(MouseGameX(), 2);  // 1.5 rounds up
  EXPECT_EQ(MouseGameY(), 3);  // 2.5 rounds up
}

TEST_F(MouseTest, ScriptOffsetMovesThePositionAtOnce) {
  MouseMovedTo(100, 100);
  SetMouseOffset(TheInput().mouse, 10.0f, -20.0f);
  EXPECT_FLOAT_EQ(TheInput().mouse.x, 110.0f);
  EXPECT_FLOAT_EQ(TheInput().mouse.y, 80.0f);
  MouseMovedTo(200, 200);
  EXPECT_FLOAT_EQ(TheInput().mouse.x, 210.0f);
  EXPECT_FLOAT_EQ(TheInput().mouse.y, 180.0f);
  // A huge offset is limited in the script's view, never overflowing.
  SetMouseOffset(TheInput().mouse, 1e30f, -1e30f);
  EXPECT_EQ(MouseGameX(), 1023);
  EXPECT_EQ(MouseGameY(), 0);
}

TEST_F(MouseTest, BrokenViewMappingFallsBackToUsableValues) {
  SetMouseViewMapping(0.0f, -1.0f, NAN, 0.0f, 0, -5);
  MouseMovedTo(10, 10);
  EXPECT_FLOAT_EQ(TheInput().mouse.x, 1.0f);  // limited to the logical size of 1
  EXPECT_FLOAT_EQ(TheInput().mouse.y, 1.0f);
  EXPECT_EQ(MouseGameX(), 0);
}

}  // namespace
}  // namespace quib
