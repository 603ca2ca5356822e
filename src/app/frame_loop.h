// The message pump and the loop of passes, with the automation mode: a virtual clock that
// advances a fixed step at the start of every pass, an optional pass limit, pacing, and
// replayed input.
#pragma once

#include <memory>
#include <vector>

#include "app/command_line.h"
#include "base/clock.h"
#include "platform/input_replay.h"

namespace quib {

class FrameLoop {
 public:
  explicit FrameLoop(const CommandLine& line);
  ~FrameLoop();
  FrameLoop(const FrameLoop&) = delete;
  FrameLoop& operator=(const FrameLoop&) = delete;

  // Pumps messages and runs passes until quit is requested.
  void Run();
  // One pass: clock step, the replayed input of the pass, pending messages, MainFrame.
  // False once the loop must stop.
  bool RunPass();
  int passes() const { return passes_; }

 private:
  int frame_limit_ = 0;
  double fixed_step_ms_ = 0.0;
  bool pace_ = false;
  int passes_ = 0;
  std::unique_ptr<VirtualClock> virtual_clock_;
  double pace_start_ms_ = 0.0;
  std::vector<ReplayEvent> replay_;  // ordered by pass
  size_t next_replay_ = 0;
};

}  // namespace quib
