#include "app/main_frame.h"

#include "app/engine_config.h"
#include "app/frame_timer.h"
#include "app/main_window.h"
#include "diag/log.h"
#include "input/input.h"
#include "platform/clock.h"
#include "platform/raw_input.h"
#include "script/lua_base.h"

namespace quib {
namespace {

constexpr int kKeyEnter = 13;
constexpr int kKeyF1 = 112;
constexpr int kKeyF12 = 123;

[[maybe_unused]] bool ScreenshotKeyStruck() { return KeyStruck(kKeyF1) || KeyStruck(kKeyF12); }

void LoseFocus() {
  LuaOnLostFocus();
  // Sound pause joins here with its subsystem.
  ResetInputForFocusChange(false);
}

void RegainFocus() {
  // Sound resume joins here with its subsystem.
  // The click that activated the window is not delivered.
  ResetInputForFocusChange(true);
  LuaOnRegainedFocus();
  TimerReset(TheFrameTimer());
}

void ApplyDisplayChange() {
  if (!g_process.full_screen_toggle_requested && !g_process.device_lost) return;
  if (g_process.full_screen_toggle_requested) {
    LogPrintf("Toggling full screen");
    DestroyMainWindow();
    g_process.full_screen_toggle_requested = false;
    g_config.full_screen = !g_config.full_screen;
    LogPrintf("CreateMainWindow begin");
    CreateMainWindow();
    LogPrintf("CreateMainWindow done");
  } else {
    LogPrintf("Recreating on activation");
  }
  g_process.device_lost = false;
  LuaRecreate();
  TimerReset(TheFrameTimer());
}

void PresentFrame() {
  // The renderer presents here once it lands.
}

}  // namespace

FrameState& TheFrameState() {
  static FrameState state;
  return state;
}

void MainFrame() {
  FrameState& frame = TheFrameState();
  bool active = g_process.app_active && !g_process.minimized;
  if (active != frame.previous_active) {
    frame.previous_active = active;
    if (active) {
      RegainFocus();
    } else {
      LoseFocus();
    }
  }

  if (!active && frame.frame_completed_once) {
    // An inactive window is redrawn about 20 times a second, without updates.
    TheClock().SleepMilliseconds(50);
    if (g_process.device_lost) return;
    MainRender();
    PresentFrame();
    return;
  }

  ApplyDisplayChange();
  if (g_process.device_lost) {
    TheClock().SleepMilliseconds(200);
    return;
  }

  double dt = TimerTick(TheFrameTimer());
  if (g_config.fps_limit > 0) {
    // The cap never sleeps: passes are skipped until enough time has gathered.
    frame.fps_accumulator += dt;
    if (frame.fps_accumulator < 1.0 / g_config.fps_limit) return;
    dt = frame.fps_accumulator;
    frame.fps_accumulator = 0.0;
  }
  if (dt <= 0.0) return;

  MainUpdate(static_cast<float>(dt));
  if (g_process.quit_requested) return;

  if (!g_process.device_lost) {
    MainRender();
    // With the renderer: TakeScreenshot() here when ScreenshotKeyStruck().
    PresentFrame();
  }
  frame.frame_completed_once = true;
}

void MainUpdate(float dt) {
  UpdateMouse();
  UpdateKeyboard();
  // The profiler hot key (Alt+F9 in developer mode) joins here.
  if (KeyDown(kKeyAlt) && KeyStruck(kKeyEnter)) g_process.full_screen_toggle_requested = true;
  // Net jobs and the console join here.
  GameUpdate(dt);
}

void MainRender() {
  // Clearing, scene begin and batch flushing join here with the renderer.
  GameRender();
}

}  // namespace quib
