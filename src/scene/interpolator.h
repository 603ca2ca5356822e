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
#include <memory>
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

// A constant costs 16 bytes and its update one test: the curve and its play state live in a
// block of their own, made by setCurve and dropped by setValue.
class Interpolator {
 public:
  explicit Interpolator(float value = 0) : value_(value) {}
  Interpolator(const Interpolator& other);
  Interpolator& operator=(const Interpolator& other);
  Interpolator(Interpolator&& other) noexcept;
  Interpolator& operator=(Interpolator&& other) noexcept;
  ~Interpolator();

  // Jumps to v and stops any curve.
  void setValue(float v) {
    curve_.reset();
    playing_ = false;
    value_ = v;
  }
  // Parses a curve text and starts playing it; fewer than two keys leave the value at 0 and
  // nothing playing. A looping curve whose last key time is 0 or less cannot advance: the
  // loop is dropped with a warning.
  void setCurve(std::string_view text);
  // Advances the curve by dt seconds; nothing while no curve plays.
  void update(float dt) {
    if (playing_) advance(dt);
  }

  float value() const { return value_; }
  bool isInterpolating() const { return playing_; }

  // The parsed state, for inspection.
  const std::vector<InterpolatorKey>& keys() const;
  bool loops() const;
  bool pings() const;
  Easing easing() const;

 private:
  struct Curve {
    float time = 0;  // play position in seconds
    std::vector<InterpolatorKey> keys;
    int segment = -1;  // the segment last used, -1: none
    bool forward = true;
    bool loop = false;
    bool ping = false;
    Easing easing = Easing::kLinear;
  };
  void advance(float dt);
  float evaluateSegment(Curve& curve) const;

  float value_ = 0;
  bool playing_ = false;  // a curve plays (not finished)
  std::unique_ptr<Curve> curve_;  // the last curve set, null after setValue
};

}  // namespace quib
