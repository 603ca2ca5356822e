/*
 * Holds the engine clock as a pointer that starts at a static system clock. TheClock reads it, and
 * SetClock swaps it, with null restoring the system clock.
 */
#include "base/clock.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace quib {
namespace {

SystemClock g_system_clock;
Clock* g_clock = &g_system_clock;

}  // namespace

double SystemClock::NowMilliseconds() {
  using namespace std::chrono;
  auto since_start = steady_clock::now().time_since_epoch();
  return static_cast<double>(duration_cast<milliseconds>(since_start).count());
}

void SystemClock::SleepMilliseconds(double milliseconds) {
  // Non-positive and NaN durations return at once without sleeping.
  if (milliseconds <= 0 || std::isnan(milliseconds)) return;
  std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(milliseconds));
}

Clock& TheClock() { return *g_clock; }

void SetClock(Clock* clock) { g_clock = clock ? clock : &g_system_clock; }

}  // namespace quib
