#include "scene/scheduled_calls.h"

#include <algorithm>
#include <cmath>

#include "diag/log.h"

namespace quib {

void ScheduledCalls::schedule(std::string_view name, float time, bool loop) {
  if (loop && !(time > 0)) {
    QUIB_WARNING("Looping call '%.*s' scheduled with time %g: it fires once per update",
                 static_cast<int>(name.size()), name.data(), static_cast<double>(time));
  }
  calls_.push_back(ScheduledCall{0, time, std::string(name), loop, false});
}

void ScheduledCalls::reschedule(std::string_view name, float time) {
  if (!(time > 0)) return;
  for (ScheduledCall& call : calls_) {
    if (!call.cancelled && call.function_name == name) call.total = time;
  }
}

void ScheduledCalls::cancel(std::string_view name) {
  for (ScheduledCall& call : calls_) {
    if (call.function_name == name) call.cancelled = true;
  }
  if (!running_) eraseCancelled();
}

void ScheduledCalls::cancelAll() {
  for (ScheduledCall& call : calls_) call.cancelled = true;
  if (!running_) eraseCancelled();
}

void ScheduledCalls::eraseCancelled() {
  calls_.erase(std::remove_if(calls_.begin(), calls_.end(),
                              [](const ScheduledCall& call) { return call.cancelled; }),
               calls_.end());
}

void ScheduledCalls::update(float dt, const Fire& fire) {
  // A call of the list's own node may run the list again (a scheduled function calling
  // update on its scene): the inner run is refused, the outer one goes on.
  if (running_ || calls_.empty()) return;
  running_ = true;
  struct Reset {
    ScheduledCalls* calls;
    ~Reset() {
      calls->running_ = false;
      calls->eraseCancelled();
    }
  } reset{this};
  // Calls appended by a fired function wait for the next update.
  size_t count = calls_.size();
  for (size_t i = 0; i < count; ++i) {
    if (calls_[i].cancelled) continue;
    calls_[i].elapsed += dt;
    if (!(calls_[i].elapsed > calls_[i].total)) continue;
    if (calls_[i].loop) {
      float total = calls_[i].total;
      calls_[i].elapsed = total > 0 ? std::fmod(calls_[i].elapsed, total) : 0.0f;
    }
    // The vector may grow while the function runs: copy what the call needs first.
    std::string name = calls_[i].function_name;
    bool loop = calls_[i].loop;
    bool done = fire(name);
    if (done || !loop) calls_[i].cancelled = true;
  }
}

std::vector<const ScheduledCall*> ScheduledCalls::list() const {
  std::vector<const ScheduledCall*> live;
  for (const ScheduledCall& call : calls_) {
    if (!call.cancelled) live.push_back(&call);
  }
  return live;
}

}  // namespace quib
