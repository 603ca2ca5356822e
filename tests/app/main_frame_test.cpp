// One pass of the frame loop with a real Lua state, a headless window and a virtual clock.
#include "app/main_frame.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/engine_config.h"
#include "base/frame_timer.h"
#include "app/main_window.h"
#include "input/input.h"
#include "platform/raw_input.h"
#include "base/clock.h"
#include "platform/window.h"
#include "render/recording_backend.h"
#include "render/render.h"
#include "script/lua_base.h"

namespace quib {
namespace {

// A clock that moves only when told to and remembers every sleep.
class RecordingClock final : public Clock {
 public:
  double NowMilliseconds() override { return now; }
  void SleepMilliseconds(double milliseconds) override { sleeps.push_back(milliseconds); }
  double now = 0;
  std::vector<double> sleeps;
};

const char* kRecordingScript = R"(
calls = {}
local function record(text) calls[#calls + 1] = text end
function update(dt) record(string.format("update %.3f", dt)) end
function render() record("render") end
function on_lost_focus() record("lost") end
function on_regained_focus() record("regained") end
function recreate() record("recreate") end
)";

// Records the left button as the script's mouse table shows it in every update.
const char* kMouseScript = R"(
function update(dt)
  local m = mouse
  calls[#calls + 1] = (string.format("update%s%s%s", m.left_click and " click" or "",
                       m.left_down and " down" or "", m.left_up and " up" or ""))
end
)";

class MainFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_config = EngineConfig();
    g_process = ProcessFlags();
    TheFrameState() = FrameState();
    TheFrameTimer() = FrameTimer();
    SetClock(&clock_);
    TheRawInput() = RawInput();
    TheInput() = InputState();
    TimerStart(TheFrameTimer(), 1000.0, 0.5);
    SetHeadless(true);
    LuaCreateState();
    LuaRegisterApi();
    LuaDoString(kRecordingScript);
    OpenGameWindow(1024, 768);
    // The first pass sees the window become active; start from a settled frame.
    Pass(16);
    Calls();
  }
  void TearDown() override {
    LuaCloseState();
    CloseRenderer();
    DestroyRenderBackend();
    DestroyMainWindow();
    StopVideo();
    SetClock(nullptr);
    g_config = EngineConfig();
    g_process = ProcessFlags();
    TheRawInput() = RawInput();
    TheInput() = InputState();
  }

  // The main window with the renderer on a recording back end, for a game of this size.
  void OpenGameWindow(int width, int height) {
    if (RendererInitialized()) CloseRenderer();
    g_config.width = width;
    g_config.height = height;
    ApplyRendererConfig();
    InstallRenderBackend(std::make_unique<RecordingBackend>(BackendKind::kD3D9));
    CreateMainWindow();
  }

  void Pass(double milliseconds) {
    clock_.now += milliseconds;
    MainFrame();
  }

  // The callbacks recorded since the last call, separated by commas.
  std::string Calls() {
    LuaDoString("recorded = table.concat(calls, ', ') calls = {}");
    lua_State* state = TheLuaState();
    lua_getglobal(state, "recorded");
    std::string text = lua_tostring(state, -1);
    lua_pop(state, 1);
    return text;
  }

  RecordingClock clock_;
};

TEST_F(MainFrameTest, FullFrameUpdatesThenRenders) {
  Pass(20);
  EXPECT_EQ(Calls(), "update 0.020, render");
  EXPECT_TRUE(clock_.sleeps.empty());
}

TEST_F(MainFrameTest, StartUpCountsAsGainingFocus) {
  TheFrameState() = FrameState();
  Pass(20);
  EXPECT_EQ(Calls(), "regained, update 0.001, render");
}

TEST_F(MainFrameTest, CatchupInUpdateDropsOnlyTheTimeBeforeIt) {
  LuaDoString("function update(dt) calls[#calls + 1] = string.format('update %.3f', dt) "
              "timer_catchup() end");
  Pass(20);
  Pass(20);
  EXPECT_EQ(Calls(), "update 0.020, render, update 0.020, render");
}

TEST_F(MainFrameTest, CappedPassesAfterAResetGatherOnlyMeasuredTime) {
  TheFrameState() = FrameState();
  g_config.fps_limit = 30;
  for (int i = 0; i < 3; ++i) Pass(12);  // the first pass regains focus and measures 0
  EXPECT_EQ(Calls(), "regained");
  Pass(12);
  EXPECT_EQ(Calls(), "update 0.036, render");
}

TEST_F(MainFrameTest, InactiveWindowIsRedrawnWithoutUpdatesAndRegainResetsTheTimer) {
  for (bool ProcessFlags::*flag : {&ProcessFlags::app_active, &ProcessFlags::minimized}) {
    clock_.sleeps.clear();
    g_process.*flag = !(g_process.*flag);  // lose focus, or get minimised
    Pass(20);
    Pass(20);
    EXPECT_EQ(Calls(), "lost, render, render");
    EXPECT_EQ(clock_.sleeps, (std::vector<double>{50, 50}));

    g_process.*flag = !(g_process.*flag);
    Pass(3000);  // the time spent away never reaches update
    EXPECT_EQ(Calls(), "regained, update 0.001, render");
  }
}

TEST_F(MainFrameTest, InactiveBeforeTheFirstFrameStillRunsAFullFrame) {
  TheFrameState() = FrameState();
  g_process.app_active = false;
  Pass(20);
  EXPECT_EQ(Calls(), "update 0.020, render");
  Pass(20);
  EXPECT_EQ(Calls(), "render");
}

TEST_F(MainFrameTest, LostDeviceIsRecreatedBeforeTheFrame) {
  g_process.device_lost = true;
  Pass(20);
  EXPECT_EQ(Calls(), "recreate, update 0.001, render");
  EXPECT_FALSE(g_process.device_lost);
}

TEST_F(MainFrameTest, FullScreenToggleRecreatesTheWindow) {
  OpenGameWindow(320, 200);
  SDL_Window* before = WindowHandle();
  g_process.full_screen_toggle_requested = true;
  Pass(20);
  EXPECT_EQ(Calls(), "recreate, update 0.001, render");
  EXPECT_TRUE(g_config.full_screen);
  EXPECT_FALSE(g_process.full_screen_toggle_requested);
  EXPECT_TRUE(WindowExists());
  EXPECT_NE(WindowHandle(), before);
  int width = 0, height = 0;
  WindowClientSize(width, height);
  EXPECT_EQ(width, 320);  // headless full screen keeps the configured size
  EXPECT_EQ(height, 200);
}

TEST_F(MainFrameTest, FrameRateCapSkipsPassesWithoutSleeping) {
  g_config.fps_limit = 30;
  for (int i = 0; i < 3; ++i) Pass(10);
  EXPECT_EQ(Calls(), "");
  Pass(10);
  EXPECT_EQ(Calls(), "update 0.040, render");
  EXPECT_TRUE(clock_.sleeps.empty());
}

TEST_F(MainFrameTest, SameMillisecondSkipsTheWholeFrame) {
  Pass(0);
  EXPECT_EQ(Calls(), "");
}

TEST_F(MainFrameTest, QuitDuringUpdateSkipsTheRender) {
  LuaDoString("function update(dt) calls[#calls + 1] = 'update' sys_exit() end");
  Pass(20);
  EXPECT_EQ(Calls(), "update");
  EXPECT_TRUE(g_process.quit_requested);
}

TEST_F(MainFrameTest, ClickThatActivatesTheWindowIsNotDelivered) {
  LuaDoString(kMouseScript);
  g_process.app_active = false;
  Pass(20);
  Calls();
  // The click lands while the window is inactive and activates it.
  SetRawKey(kKeyLeftButton, true);
  g_process.app_active = true;
  Pass(20);
  Pass(20);
  SetRawKey(kKeyLeftButton, false);
  Pass(20);
  SetRawKey(kKeyLeftButton, true);
  Pass(20);
  EXPECT_EQ(Calls(), "regained, update, render, update, render, update, render, "
                     "update click down, render");
}

TEST_F(MainFrameTest, AltEnterRequestsTheFullScreenToggleForTheNextFrame) {
  SetRawKey(kKeyLeftAlt, true);
  Pass(20);
  SetRawKey(13, true);
  Pass(20);
  EXPECT_TRUE(g_process.full_screen_toggle_requested);
  EXPECT_FALSE(g_config.full_screen);
  Calls();
  Pass(20);  // Enter is held, not struck again: one toggle
  EXPECT_TRUE(g_config.full_screen);
  EXPECT_FALSE(g_process.full_screen_toggle_requested);
  EXPECT_EQ(Calls(), "recreate, update 0.001, render");
  Pass(20);
  EXPECT_FALSE(g_process.full_screen_toggle_requested);
}

TEST_F(MainFrameTest, MouseMappingFollowsAWindowResizedByTheWindowManager) {
  OpenGameWindow(400, 300);
  MouseMovedTo(200, 100);
  EXPECT_EQ(MouseGameX(), 200);
  EXPECT_EQ(MouseGameY(), 100);
  MainWindowResized(800, 600);  // the game is stretched over twice the pixels
  Pass(20);                     // the renderer starts again at the new size
  EXPECT_EQ(TheRenderer().back_buffer_width, 800);
  EXPECT_EQ(Calls(), "recreate, update 0.001, render");
  MouseMovedTo(200, 100);
  EXPECT_EQ(MouseGameX(), 100);
  EXPECT_EQ(MouseGameY(), 50);
  MainWindowResized(0, 0);  // a collapsed window changes nothing
  Pass(20);
  MouseMovedTo(799, 599);
  EXPECT_EQ(MouseGameX(), 399);
  EXPECT_EQ(MouseGameY(), 299);
}

TEST_F(MainFrameTest, EnterAloneDoesNotToggle) {
  SetRawKey(13, true);
  Pass(20);
  EXPECT_FALSE(g_process.full_screen_toggle_requested);
}

}  // namespace
}  // namespace quib
