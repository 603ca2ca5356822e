#include "scene/interpolator.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "diag/log.h"

namespace quib {
namespace {

constexpr float kPi = 3.14159274f;

std::optional<Easing> EasingWord(std::string_view word) {
  if (word == "cosine") return Easing::kCosine;
  if (word == "accelerate") return Easing::kAccelerate;
  if (word == "decelerate") return Easing::kDecelerate;
  return std::nullopt;
}

// A decimal float at the start of text (optional sign, fraction, exponent), independent of
// the locale; advances text past it.
std::optional<float> ReadFloat(std::string_view& text) {
  std::string_view rest = text;
  if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
  if (!rest.empty() && rest.front() == '+') return std::nullopt;
  float value = 0;
  auto [end, error] =
      std::from_chars(rest.data(), rest.data() + rest.size(), value, std::chars_format::general);
  if (error != std::errc() || !std::isfinite(value)) return std::nullopt;
  text.remove_prefix(static_cast<size_t>(end - text.data()));
  return value;
}

// "time=value"; characters after the value are ignored.
std::optional<InterpolatorKey> ReadKey(std::string_view token) {
  std::optional<float> time = ReadFloat(token);
  if (!time || token.empty() || token.front() != '=') return std::nullopt;
  token.remove_prefix(1);
  std::optional<float> value = ReadFloat(token);
  if (!value) return std::nullopt;
  return InterpolatorKey{*time, *value, Easing::kDefault};
}

template <class Visit>
void ForEachToken(std::string_view text, Visit visit) {
  size_t at = 0;
  while (at < text.size()) {
    if (text[at] == ' ') {
      ++at;
      continue;
    }
    size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    visit(text.substr(at, end - at));
    at = end;
  }
}

}  // namespace

void Interpolator::reset() {
  keys_.clear();
  time_ = 0;
  segment_ = -1;
  forward_ = true;
  loop_ = false;
  ping_ = false;
  finished_ = true;
  easing_ = Easing::kLinear;
}

void Interpolator::setValue(float v) {
  reset();
  value_ = v;
}

void Interpolator::setCurve(std::string_view text) {
  setValue(0);
  float previous_time = 0;
  // The key the next easing word applies to, -1 when the previous token was not a key.
  int last_key = -1;
  ForEachToken(text, [&](std::string_view token) {
    if (std::optional<InterpolatorKey> key = ReadKey(token)) {
      if (token.front() == '+') key->time += previous_time;
      previous_time = key->time;
      auto at = keys_.begin();
      while (at != keys_.end() && at->time <= key->time) ++at;
      auto inserted = keys_.insert(at, *key);
      last_key = static_cast<int>(inserted - keys_.begin());
      return;
    }
    std::optional<Easing> easing = EasingWord(token);
    if (keys_.empty()) {
      if (token == "loop") loop_ = true;
      if (token == "ping") ping_ = true;
      if (easing) easing_ = *easing;
    } else if (easing && last_key >= 0) {
      keys_[static_cast<size_t>(last_key)].easing = *easing;
    }
    last_key = -1;
  });
  if (keys_.size() < 2) return;
  if (loop_ && !ping_ && keys_.back().time <= 0) {
    QUIB_WARNING("Interpolation '%.*s' loops with a last key time of 0 or less: played once",
                 static_cast<int>(text.size()), text.data());
    loop_ = false;
  }
  finished_ = false;
  time_ = 0;
  forward_ = true;
  value_ = keys_.front().value;
}

void Interpolator::update(float dt) {
  if (finished_) return;
  time_ += forward_ ? dt : -dt;

  const InterpolatorKey& first = keys_.front();
  const InterpolatorKey& last = keys_.back();
  if (last.time <= time_) {
    value_ = last.value;
    if (ping_) {
      forward_ = false;
      return;
    }
    if (!loop_) {
      finished_ = true;
      return;
    }
    time_ = std::fmod(time_, last.time);
  }
  if (first.time >= time_) {
    value_ = first.value;
    if (!ping_) return;
    if (loop_) {
      forward_ = true;
    } else if (!forward_) {
      finished_ = true;
      return;
    }
  }
  if (!std::isfinite(time_)) {
    finished_ = true;
    return;
  }
  value_ = evaluateSegment();
}

float Interpolator::evaluateSegment() {
  int count = static_cast<int>(keys_.size());
  bool cached = segment_ >= 0 && segment_ + 1 < count &&
                keys_[static_cast<size_t>(segment_)].time <= time_ &&
                time_ <= keys_[static_cast<size_t>(segment_) + 1].time;
  if (!cached) {
    segment_ = count - 2;  // past the end only through rounding: the last segment
    for (int i = 0; i < count - 1; ++i) {
      if (time_ <= keys_[static_cast<size_t>(i) + 1].time) {
        segment_ = i;
        break;
      }
    }
  }
  const InterpolatorKey& k0 = keys_[static_cast<size_t>(segment_)];
  const InterpolatorKey& k1 = keys_[static_cast<size_t>(segment_) + 1];
  float span = k1.time - k0.time;
  // Not clamped: before the first key (a ping curve, which plays on from there) the first
  // segment's line is followed backwards past it. Keys of equal time jump (a ping curve can
  // reach them before its first key) rather than divide by zero.
  float t = span > 0 ? (time_ - k0.time) / span : 1.0f;
  Easing easing = k0.easing == Easing::kDefault ? easing_ : k0.easing;
  float d = k1.value - k0.value;
  switch (easing) {
    case Easing::kCosine:
      return k0.value + (0.5f - 0.5f * std::cos(t * kPi)) * d;
    case Easing::kAccelerate:
      return k0.value + t * t * d;
    case Easing::kDecelerate:
      return k0.value + (1 - (1 - t) * (1 - t)) * d;
    default:
      return k0.value + t * d;
  }
}

}  // namespace quib
