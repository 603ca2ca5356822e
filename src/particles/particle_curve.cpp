// Keyed curves: up to 16 keys in ascending millisecond time, read with linear interpolation.
#include <algorithm>

#include "particles/particle.h"

namespace quib {

bool ParticleCurve::setKey(const ParticleCurveKey& key) {
  // A binary search finds the first key not earlier than the new time. Inserting there keeps the
  // keys ascending, and a key already at that time is overwritten even when the curve is full.
  auto at = std::lower_bound(keys.begin(), keys.end(), key.time_ms,
                             [](const ParticleCurveKey& k, int t) { return k.time_ms < t; });
  if (at != keys.end() && at->time_ms == key.time_ms) {
    *at = key;
    return true;
  }
  if (static_cast<int>(keys.size()) >= kParticleCurveMaxKeys) return false;
  keys.insert(at, key);
  return true;
}

void ParticleCurve::evaluate(int64_t t, float out[3]) const {
  if (keys.empty()) {
    out[0] = out[1] = out[2] = 0;
    return;
  }
  const ParticleCurveKey* result = nullptr;
  if (t <= keys.front().time_ms) {
    result = &keys.front();
  } else if (t >= keys.back().time_ms) {
    result = &keys.back();
  } else {
    // Here t lies strictly between the first and last key times, so after is neither the first key
    // nor the end, and after - 1 is valid.
    auto after = std::upper_bound(keys.begin(), keys.end(), t,
                                  [](int64_t v, const ParticleCurveKey& k) { return v < k.time_ms; });
    const ParticleCurveKey& next = *after;
    const ParticleCurveKey& previous = *(after - 1);
    if (previous.time_ms == t) {
      result = &previous;
    } else {
      // Key times may lie at the ends of the int range: the span is taken in 64 bits.
      int64_t span = static_cast<int64_t>(next.time_ms) - previous.time_ms;
      // With keys at 0 ms (value 0) and 1000 ms (value 10), reading at 250 ms gives f = 0.25 and a
      // result of 2.5.
      float f = static_cast<float>(t - previous.time_ms) / static_cast<float>(span);
      for (int i = 0; i < 3; ++i) {
        out[i] = previous.value[i] + (next.value[i] - previous.value[i]) * f;
      }
      return;
    }
  }
  std::copy(result->value, result->value + 3, out);
}

float ParticleCurve::evaluate1(int64_t t) const {
  // Returns only the first component; the scalar curves such as alpha and scale use value[0].
  float value[3];
  evaluate(t, value);
  return value[0];
}

}  // namespace quib
