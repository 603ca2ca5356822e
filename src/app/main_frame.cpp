#include "app/main_frame.h"

#include "base/engine_config.h"
#include "base/frame_timer.h"
#include "app/console_hooks.h"
#include "app/console_render.h"
#include "app/main_window.h"
#include "diag/log.h"
#include "diag/profile.h"
#include "input/input.h"
#include "net/net_manager.h"
#include "base/clock.h"
#include "platform/raw_input.h"
#include "render/render.h"
#include "render/texture.h"
#include "text/debug_text.h"
#include "text/true_text.h"
#include "script/lua_base.h"
#include "sound/sound.h"

namespace quib {
namespace {

constexpr int kKeyEnter = 13;
constexpr int kKeyF1 = 112;
constexpr int kKeyF9 = 120;
constexpr int kKeyF12 = 123;

bool ScreenshotKeyStruck() { return KeyStruck(kKeyF1) || KeyStruck(kKeyF12); }

void LoseFocus() {
  LuaOnLostFocus();
  PostSoundCommand(SoundCommand{SoundCommandType::kPause, {}, true, 0.0f});
  ResetInputForFocusChange(false);
}

void RegainFocus() {
  PostSoundCommand(SoundCommand{SoundCommandType::kPause, {}, false, 0.0f});
  // The click that activated the window is not delivered.
  ResetInputForFocusChange(true);
  LuaOnRegainedFocus();
  TimerReset(TheFrameTimer());
}

// Whether the window and renderer were made again (and the timer reset).
bool ApplyDisplayChange() {
  if (!g_process.full_screen_toggle_requested && !g_process.device_lost) return false;
  bool toggle = g_process.full_screen_toggle_requested;
  LogPrintf(toggle ? "Toggling full screen" : "Recreating on activation");
  // Everything that lives in the graphics device goes first.
  TrueTextDestroy();
  ReleaseDebugText();
  ReleaseRendererForDisplayChange();
  if (toggle) {
    DestroyMainWindow();
    g_process.full_screen_toggle_requested = false;
    g_config.full_screen = !g_config.full_screen;
    LogPrintf("CreateMainWindow begin");
    CreateMainWindow();
    LogPrintf("CreateMainWindow done");
  } else {
    RecreateRendererOnWindow();
  }
  g_process.device_lost = false;
  TrueTextInit();
  LuaRecreate();
  TimerReset(TheFrameTimer());
  return true;
}

}  // namespace

FrameState& TheFrameState() {
  static FrameState state;
  return state;
}

void MainFrame() {
  // A fatal error on the sound thread ends the engine here, on the main thread.
  RaiseSoundThreadFailure();
  FrameState& frame = TheFrameState();
  bool active = g_process.app_active && !g_process.minimized;
  // A timer reset earlier in this pass (a regained focus, the first pass included, or a
  // display change) would make the tick measure 0 and skip the pass.
  bool timer_reset = false;
  if (active != frame.previous_active) {
    frame.previous_active = active;
    if (active) {
      RegainFocus();
      timer_reset = true;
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

  if (ApplyDisplayChange()) timer_reset = true;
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
  } else if (timer_reset && dt <= 0.0) {
    // Such an uncapped pass still runs, with the step the reset left.
    dt = kTimerResetStep;
  }
  if (dt <= 0.0) return;

  ProfileStart("main_update");
  MainUpdate(static_cast<float>(dt));
  ProfileStop("main_update");
  if (g_process.quit_requested) return;

  if (!g_process.device_lost) {
    ProfileStart("main_render");
    MainRender();
    if (ScreenshotKeyStruck()) TakeScreenshot();
    // A present that finds the device lost sets device_lost.
    PresentFrame();
    ProfileStop("main_render");
  }
  CollectTextures();
  frame.frame_completed_once = true;
}

void MainUpdate(float dt) {
  UpdateMouse();
  UpdateKeyboard();
  if (g_config.dev_mode && KeyDown(kKeyAlt) && KeyStruck(kKeyF9)) ProfileReset();
  if (KeyDown(kKeyAlt) && KeyStruck(kKeyEnter)) g_process.full_screen_toggle_requested = true;
  UpdateNetJobs();
  if (ConsoleUpdate(dt)) return;
  GameUpdate(dt);
}

void MainRender() {
  // Clear, begin the scene, reset the statistics, default blending. A scene that cannot begin
  // (lost device) draws nothing this frame.
  if (!BeginFrameRendering()) return;
  FlushBatches(kAllBatchLayers);
  GameRender();
  ConsoleRender();
  EndFrameRendering();
}

}  // namespace quib
