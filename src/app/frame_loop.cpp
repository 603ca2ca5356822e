#include "app/frame_loop.h"

#include "base/engine_config.h"
#include "app/main_frame.h"
#include "app/main_window.h"
#include "diag/log.h"
#include "input/input.h"
#include "platform/events.h"
#include "platform/termination_signal.h"
#include "script/lua_base.h"

namespace quib {
namespace {

void HandleEvent(const PlatformEvent& event) {
  switch (event.type) {
    case PlatformEventType::kQuit:
      // The session is ending or the process was told to stop: the exit callback is not
      // asked, and the normal shutdown still runs.
      g_process.quit_requested = true;
      break;
    case PlatformEventType::kCloseButton:
      // With confirm_exit, a script that defines exit decides itself (through sys_exit).
      if (!(g_config.confirm_exit && LuaOnExit())) g_process.quit_requested = true;
      break;
    case PlatformEventType::kFocusGained:
      g_process.app_active = true;
      break;
    case PlatformEventType::kFocusLost:
      g_process.app_active = false;
      break;
    case PlatformEventType::kMinimized:
      g_process.minimized = true;
      break;
    case PlatformEventType::kRestored:
      g_process.minimized = false;
      break;
    case PlatformEventType::kMouseMoved:
      MouseMovedTo(event.x, event.y);
      break;
    case PlatformEventType::kWheelUp:
    case PlatformEventType::kWheelDown:
      MouseWheelNotch(event.type == PlatformEventType::kWheelUp);
      break;
    case PlatformEventType::kResized:
      MainWindowResized(event.x, event.y);
      break;
  }
}

}  // namespace

FrameLoop::FrameLoop(const CommandLine& line)
    : frame_limit_(line.frames), pace_(line.pace), replay_(line.input_events) {
  CatchTerminationSignals();
  if (line.fixed_dt) {
    fixed_step_ms_ = *line.fixed_dt * 1000.0;
    virtual_clock_ = std::make_unique<VirtualClock>();
    SetClock(virtual_clock_.get());
  }
}

FrameLoop::~FrameLoop() {
  if (virtual_clock_) SetClock(nullptr);
}

bool FrameLoop::RunPass() {
  if (virtual_clock_) {
    virtual_clock_->Advance(fixed_step_ms_);
    if (pace_) {
      // Work that runs in real time keeps up: wait until the virtual time has passed.
      SystemClock real;
      if (passes_ == 0) pace_start_ms_ = real.NowMilliseconds();
      double due = pace_start_ms_ + (passes_ + 1) * fixed_step_ms_;
      real.SleepMilliseconds(due - real.NowMilliseconds());
    }
  }
  // The replayed events of this pass join the queue before it is drained, like real ones.
  int pass = passes_ + 1;
  for (; next_replay_ < replay_.size() && replay_[next_replay_].pass <= pass; ++next_replay_) {
    if (!PushReplayEvent(replay_[next_replay_])) {
      LogPrintf("Input replay: the event queue refused an event of pass %d", pass);
    }
  }
  PumpEvents(HandleEvent);
  if (g_process.quit_requested) return false;
  MainFrame();
  ++passes_;
  // After the last pass the engine quits as if the script had called sys_exit.
  if (frame_limit_ > 0 && passes_ >= frame_limit_) g_process.quit_requested = true;
  return !g_process.quit_requested;
}

void FrameLoop::Run() {
  while (RunPass()) {
  }
}

}  // namespace quib
