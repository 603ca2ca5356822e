// An animated float: either a constant or a curve through time-stamped keys, played with an
// easing, optionally looping and/or turning back at the end ("ping").
//
// Scripts drive it with a number (jump) or a short text, for example
// "ping loop 0=0 cosine +1.5=200 2=50":
// - before the first key, the words loop, ping, cosine, accelerate and decelerate are options;
// - "t=v" is a key (time in seconds = value); "+t=v" counts t from the previous key;
// - cosine, accelerate or decelerate right after a key eases the segment that key starts;
// - every other word is ignored.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace quib {

enum class Easing : uint8_t {
  kDefault = 0,
  kLinear = 1,
  kCosine = 2,
  kAccelerate = 3,
  kDecelerate = 4
};

struct InterpolatorKey {
  float time = 0;
  float value = 0;
  Easing easing = Easing::kDefault;  // kDefault: the interpolator's easing
};

class Interpolator {
 public:
  explicit Interpolator(float value = 0) : value_(value) {}

  // Jumps to v and stops any curve.
  void setValue(float v);
  // Parses a curve text and starts playing it; fewer than two keys leave the value at 0 and
  // nothing playing. A looping curve whose last key time is 0 or less cannot advance: the
  // loop is dropped with a warning.
  void setCurve(std::string_view text);
  // Advances the curve by dt seconds.
  void update(float dt);

  float value() const { return value_; }
  bool isInterpolating() const { return !finished_; }

  // The parsed state, for inspection.
  const std::vector<InterpolatorKey>& keys() const { return keys_; }
  bool loops() const { return loop_; }
  bool pings() const { return ping_; }
  Easing easing() const { return easing_; }

 private:
  void reset();
  float evaluateSegment();

  float value_ = 0;
  float time_ = 0;
  std::vector<InterpolatorKey> keys_;
  int segment_ = -1;
  bool forward_ = true;
  bool finished_ = true;
  bool loop_ = false;
  bool ping_ = false;
  Easing easing_ = Easing::kLinear;
};

}  // namespace quib
