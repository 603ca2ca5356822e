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

Interpolator::Interpolator(const Interpolator& other)
    : value_(other.value_),
      playing_(other.playing_),
      curve_(other.curve_ ? std::make_unique<Curve>(*other.curve_) : nullptr) {}

Interpolator& Interpolator::operator=(const Interpolator& other) {
  if (this != &other) {
    value_ = other.value_;
    playing_ = other.playing_;
    curve_ = other.curve_ ? std::make_unique<Curve>(*other.curve_) : nullptr;
  }
  return *this;
}

Interpolator::Interpolator(Interpolator&& other) noexcept = default;
Interpolator& Interpolator::operator=(Interpolator&& other) noexcept = default;
Interpolator::~Interpolator() = default;

const std::vector<InterpolatorKey>& Interpolator::keys() const {
  static const std::vector<InterpolatorKey> kNone;
  return curve_ ? curve_->keys : kNone;
}

bool Interpolator::loops() const { return curve_ && curve_->loop; }
bool Interpolator::pings() const { return curve_ && curve_->ping; }
Easing Interpolator::easing() const { return curve_ ? curve_->easing : Easing::kLinear; }

void Interpolator::setCurve(std::string_view text) {
  setValue(0);
  auto curve = std::make_unique<Curve>();
  std::vector<InterpolatorKey>& keys = curve->keys;
  float previous_time = 0;
  // The key the next easing word applies to, -1 when the previous token was not a key.
  int last_key = -1;
  ForEachToken(text, [&](std::string_view token) {
    if (std::optional<InterpolatorKey> key = ReadKey(token)) {
      if (token.front() == '+') key->time += previous_time;
      previous_time = key->time;
      keys.push_back(*key);
      last_key = static_cast<int>(keys.size()) - 1;
      return;
    }
    std::optional<Easing> easing = EasingWord(token);
    if (keys.empty()) {
      if (token == "loop") curve->loop = true;
      if (token == "ping") curve->ping = true;
      if (easing) curve->easing = *easing;
    } else if (easing && last_key >= 0) {
      keys[static_cast<size_t>(last_key)].easing = *easing;
    }
    last_key = -1;
  });
  // Keys in time order, keys of equal time in text order: one sort of the text's keys, so a
  // curve of many keys costs n log n.
  auto earlier = [](const InterpolatorKey& a, const InterpolatorKey& b) { return a.time < b.time; };
  std::stable_sort(keys.begin(), keys.end(), earlier);
  curve_ = std::move(curve);
  Curve& c = *curve_;
  if (c.keys.size() < 2) return;
  if (c.loop && !c.ping && c.keys.back().time <= 0) {
    QUIB_WARNING("Interpolation '%.*s' loops with a last key time of 0 or less: played once",
                 static_cast<int>(text.size()), text.data());
    c.loop = false;
  }
  playing_ = true;
  c.time = 0;
  c.forward = true;
  value_ = c.keys.front().value;
}

void Interpolator::advance(float dt) {
  Curve& c = *curve_;
  c.time += c.forward ? dt : -dt;

  const InterpolatorKey& first = c.keys.front();
  const InterpolatorKey& last = c.keys.back();
  if (last.time <= c.time) {
    value_ = last.value;
    if (c.ping) {
      c.forward = false;
      return;
    }
    if (!c.loop) {
      playing_ = false;
      return;
    }
    c.time = std::fmod(c.time, last.time);
  }
  if (first.time >= c.time) {
    value_ = first.value;
    if (!c.ping) return;
    if (c.loop) {
      c.forward = true;
    } else if (!c.forward) {
      playing_ = false;
      return;
    }
  }
  if (!std::isfinite(c.time)) {
    playing_ = false;
    return;
  }
  value_ = evaluateSegment(c);
}

float Interpolator::evaluateSegment(Curve& c) const {
  const std::vector<InterpolatorKey>& keys = c.keys;
  int count = static_cast<int>(keys.size());
  bool cached = c.segment >= 0 && c.segment + 1 < count &&
                keys[static_cast<size_t>(c.segment)].time <= c.time &&
                c.time <= keys[static_cast<size_t>(c.segment) + 1].time;
  if (!cached) {
    c.segment = count - 2;  // past the end only through rounding: the last segment
    for (int i = 0; i < count - 1; ++i) {
      if (c.time <= keys[static_cast<size_t>(i) + 1].time) {
        c.segment = i;
        break;
      }
    }
  }
  const InterpolatorKey& k0 = keys[static_cast<size_t>(c.segment)];
  const InterpolatorKey& k1 = keys[static_cast<size_t>(c.segment) + 1];
  float span = k1.time - k0.time;
  // Not clamped: before the first key (a ping curve, which plays on from there) the first
  // segment's line is followed backwards past it. Keys of equal time jump (a ping curve can
  // reach them before its first key) rather than divide by zero.
  float t = span > 0 ? (c.time - k0.time) / span : 1.0f;
  Easing easing = k0.easing == Easing::kDefault ? c.easing : k0.easing;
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
