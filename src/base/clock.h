// The engine's monotonic millisecond clock and sleep. Both can be replaced: the automation
// mode and the tests install a virtual clock that only moves when told to.
#pragma once

#include <cstdint>

namespace quib {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary start; never goes backwards.
  virtual double NowMilliseconds() = 0;
  virtual void SleepMilliseconds(double milliseconds) = 0;
};

// The operating system's monotonic clock with whole milliseconds.
class SystemClock final : public Clock {
 public:
  double NowMilliseconds() override;
  void SleepMilliseconds(double milliseconds) override;
};

// A clock that advances only through Advance; sleeping returns at once.
class VirtualClock final : public Clock {
 public:
  double NowMilliseconds() override { return now_; }
  void SleepMilliseconds(double) override {}
  void Advance(double milliseconds) { now_ += milliseconds; }

 private:
  double now_ = 0.0;
};

// The clock every time reader of the engine uses. SetClock(nullptr) restores the system
// clock; the caller keeps ownership of a clock it installs.
Clock& TheClock();
void SetClock(Clock* clock);

}  // namespace quib
