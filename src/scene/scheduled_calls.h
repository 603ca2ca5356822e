// The script calls scheduled on a node: each fires its node's function of a given name once
// its time has strictly passed, and a looping one keeps firing (at most once per update)
// until it returns true.
//
// The list may change while it runs (a scheduled function schedules or cancels calls on its
// own node): calls added during a run wait for the next one, cancelled calls are only marked
// and are erased when the run ends.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quib {

struct ScheduledCall {
  float elapsed = 0;
  float total = 0;
  std::string function_name;
  bool loop = false;
  bool cancelled = false;
};

class ScheduledCalls {
 public:
  // Fires a call; returns whether the function answered true.
  using Fire = std::function<bool(const std::string& function_name)>;

  // A looping call with a time of 0 or less would have no period: it fires once per update
  // instead, with a warning.
  void schedule(std::string_view name, float time, bool loop);
  // Sets the time of every call of that name; a time of 0 or less changes nothing.
  void reschedule(std::string_view name, float time);
  void cancel(std::string_view name);
  void cancelAll();
  // Advances every call by dt and fires those that are due, in list order.
  void update(float dt, const Fire& fire);

  // No call is scheduled (nor waits to be erased).
  bool empty() const { return calls_.empty(); }

  // The live calls in list order.
  std::vector<const ScheduledCall*> list() const;

 private:
  void eraseCancelled();

  std::vector<ScheduledCall> calls_;
  bool running_ = false;
};

}  // namespace quib
