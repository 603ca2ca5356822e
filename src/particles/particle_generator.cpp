// One generator's simulation: ageing and moving the live particles, emitting by flow and
// burst curves, and drawing through the renderer's sprite quads.
#include <algorithm>
#include <cmath>

#include "particles/particle.h"
#include "particles/particle_random.h"
#include "render/render.h"
#include "render/texture.h"

namespace quib {
namespace {

constexpr float kParticleDegreesToRadians = 0.017453292f;
constexpr float kParticleRadiansToDegrees = 57.2957763671875f;
constexpr float kQuarterTurn = 1.5707964f;

// Truncates toward zero, so 1.2345 s gives 1234 ms. NaN and values at or below -9e15 give 0, and
// values above 9e15 give 9e15, which keeps the cast to int64 defined.
int64_t Milliseconds(double seconds) {
  double ms = std::trunc(seconds * 1000.0);
  if (!(ms > -9.0e15)) return 0;  // also NaN
  if (ms > 9.0e15) return static_cast<int64_t>(9.0e15);
  return static_cast<int64_t>(ms);
}

}  // namespace

ParticleGenerator::~ParticleGenerator() {
  if (texture) ReleaseTexture(texture);
}

int64_t ParticleGenerator::cycleMilliseconds() const {
  // The floor of 1 keeps the % in updateEmitter from dividing by zero when cycle is 0, negative or
  // under a millisecond.
  return std::max<int64_t>(1, Milliseconds(cycle));
}

// The sine and cosine are cached for spawn, which turns mask points by this angle.
void ParticleGenerator::setAngle(float degrees) {
  angle = degrees;
  angle_sin = std::sin(degrees * kParticleDegreesToRadians);
  angle_cos = std::cos(degrees * kParticleDegreesToRadians);
}

void ParticleGenerator::update(float dt) {
  updateParticles(dt);
  updateEmitter(dt);
}

void ParticleGenerator::restart() {
  for (Particle& particle : particles) particle.alive = false;
  no_live_particles = true;
  generator_time = 0;
  next_emission = 0;
  emitting = true;
}

int ParticleGenerator::liveParticleCount() const {
  return static_cast<int>(std::count_if(particles.begin(), particles.end(),
                                        [](const Particle& p) { return p.alive; }));
}

// The flag is cleared first and set again by each particle still alive. Once the last particle
// dies, later calls return at once until spawn sets the flag again.
void ParticleGenerator::updateParticles(float dt) {
  if (no_live_particles) return;
  no_live_particles = true;
  for (Particle& p : particles) {
    if (!p.alive) continue;
    // The lifetime is checked before ageing: a particle lives while its age is at most the
    // lifetime.
    if (lifetime < p.age) {
      // For example, with lifetime 1 and steps of 0.6 the age goes 0, 0.6, 1.2, and the third
      // update ends the particle.
      p.alive = false;
      continue;
    }
    p.age += dt;
    p.vy += dt * p.gravity;
    p.rotation += dt * spin.evaluate1(Milliseconds(p.age));
    if (p.radial != 0 || p.tangential != 0) {
      // The vector n points from the particle to the emitter, so a positive radial value pulls
      // toward the emitter and a negative one pushes away; within 0.01 both accelerations are
      // skipped.
      float nx = position_x - p.x;
      float ny = position_y - p.y;
      float length = std::sqrt(nx * nx + ny * ny);
      if (length > 0.01f) {
        nx /= length;
        ny /= length;
        p.vx += dt * p.radial * nx;
        p.vy += dt * p.radial * ny;
        float tx = nx * std::cos(kQuarterTurn) - ny * std::sin(kQuarterTurn);
        float ty = nx * std::sin(kQuarterTurn) + ny * std::cos(kQuarterTurn);
        p.vx += dt * p.tangential * tx;
        p.vy += dt * p.tangential * ty;
      }
    }
    p.x += dt * p.vx;
    p.y += dt * p.vy;
    no_live_particles = false;
  }
}

void ParticleGenerator::updateEmitter(float dt) {
  if (!emitting) return;
  const int64_t cyc = cycleMilliseconds();
  // n is the cycle position before this step; the starting ranges and the flow rate are all
  // sampled there.
  const int64_t n = Milliseconds(generator_time) % cyc;
  float speed[3], direction[3], rotation[3];
  starting_velocity.evaluate(n, speed);
  starting_direction.evaluate(n, direction);
  starting_rotation.evaluate(n, rotation);

  generator_time += dt;
  // A one-shot generator stops once it passes its cycle, and its time is pinned to the cycle's
  // end.
  if (!looped && generator_time > cycle) {
    emitting = false;
    generator_time = cycle;
  }

  size_t free_search = 0;
  if (!flow.empty()) {
    float rate = flow.evaluate1(n);
    if (!(rate > 0) || !std::isfinite(rate)) {
      // No flow now: nothing is owed for this time once the rate turns positive again.
      next_emission = std::max(next_emission, generator_time);
    } else {
      // A rate of 20 per second gives an interval of 0.05 s. With next_emission at 0 and the time
      // at 0.12, spawns happen at 0, 0.05 and 0.10, leaving next_emission at 0.15.
      const double interval = 1.0 / static_cast<double>(rate);
      while (generator_time > next_emission) {
        if (!spawn(speed, direction, rotation, free_search)) {
          // Every slot is in use: the remaining emissions of this update find none either.
          next_emission += (std::floor((generator_time - next_emission) / interval) + 1) * interval;
          // The schedule jumps to its first slot after now: next 0.05, time 0.12 and interval 0.05
          // give 0.05 + 2 × 0.05 = 0.15. This check covers rounding that leaves the result not
          // later than now.
          if (!(next_emission > generator_time)) next_emission = generator_time + interval;
          break;
        }
        double after = next_emission + interval;
        if (!(after > next_emission)) {
          // The interval vanishes beside the time: continue from now.
          next_emission = generator_time + interval;
          break;
        }
        next_emission = after;
      }
    }
  }

  // m is the position after this step; burst keys in the half-open window from n up to m fire
  // once.
  const int64_t m = Milliseconds(generator_time) % cyc;
  if (n == m) return;
  double count = 0;
  for (const ParticleCurveKey& key : burst.keys) {
    // When the cycle wrapped, for example with cyc 1000, n 900 and m 100, keys at 950 and at 50
    // both count.
    bool inside = n < m ? (n <= key.time_ms && key.time_ms < m)
                        : (key.time_ms >= n || key.time_ms < m);
    // Values round half up, so 2.5 adds 3 and 2.4 adds 2; non-finite values add nothing.
    if (inside && std::isfinite(key.value[0])) count += std::trunc(key.value[0] + 0.5);
  }
  // More than the pool holds cannot appear.
  count = std::min(count, static_cast<double>(particles.size()));
  for (int64_t i = 0; i < static_cast<int64_t>(count); ++i) {
    if (!spawn(speed, direction, rotation, free_search)) break;
  }
}

bool ParticleGenerator::spawn(const float speed[3], const float direction[3],
                              const float rotation_range[3], size_t& free_search) {
  while (free_search < particles.size() && particles[free_search].alive) ++free_search;
  // free_search only moves forward within one update, because each slot it passes is alive and the
  // slot it takes is made alive below. Each update therefore scans the pool at most once.
  if (free_search >= particles.size()) return false;
  Particle& p = particles[free_search];
  // Resetting the whole particle gives a full-texture frame when the generator has no frames.
  p = Particle{};
  p.alive = true;
  p.age = 0;
  p.x = position_x;
  p.y = position_y;
  size_t point_count = mask_points.size() / 2;
  if (point_count > 0) {
    // Rounding the random unit times count - 1 picks a mask point; the min keeps the index inside
    // the list whatever the draw.
    size_t index = static_cast<size_t>(ParticleRandomUnit() * static_cast<float>(point_count - 1) + 0.5f);
    index = std::min(index, point_count - 1);
    float px = mask_points[index * 2];
    float py = mask_points[index * 2 + 1];
    if (angle != 0) {
      p.x += px * angle_cos - py * angle_sin;
      p.y += px * angle_sin + py * angle_cos;
    } else {
      p.x += px;
      p.y += py;
    }
  }
  float s = ParticleRandomRange(speed[0], speed[1]);
  float dx = p.x - position_x;
  float dy = p.y - position_y;
  float d = std::sqrt(dx * dx + dy * dy);
  if (d > 0.001f) {
    dx /= d;
    dy /= d;
  }
  // A relative direction aims the speed outward along the mask offset, turned by an angle from the
  // range. A particle within 0.1 of the emitter falls back to the absolute case.
  if (relative_direction && d > 0.1f) {
    float a = ParticleRandomRange(direction[0], direction[1]) * kParticleDegreesToRadians;
    float vx = dx * s;
    float vy = dy * s;
    p.vx = vx * std::cos(a) - vy * std::sin(a);
    p.vy = vx * std::sin(a) + vy * std::cos(a);
  } else {
    // The 90° shift means a direction of 0 gives an angle of -90° and a velocity of (0, -s).
    float a = ParticleRandomRange(direction[0] - 90.0f, direction[1] - 90.0f) *
              kParticleDegreesToRadians;
    p.vx = s * std::cos(a);
    p.vy = s * std::sin(a);
  }
  p.gravity = ParticleRandomRange(gravity[0], gravity[1]);
  p.radial = ParticleRandomRange(radial[0], radial[1]);
  p.tangential = ParticleRandomRange(tangential[0], tangential[1]);
  p.rotation = ParticleRandomRange(rotation_range[0], rotation_range[1]);
  if (!frames.empty()) {
    p.frame = frames[static_cast<size_t>(ParticleRandomInt()) % frames.size()];
  }
  no_live_particles = false;
  return true;
}

void ParticleGenerator::render() const {
  if (no_live_particles || !texture) return;
  // Batched draws are flushed before and after, so only this generator's quads use the changed
  // blend state.
  FlushBatches(kAllBatchLayers);
  if (blending == ParticleBlending::kAdd) {
    SetBlendFactors(kBlendSrcAlpha, kBlendOne);
  } else if (blending == ParticleBlending::kSubtract) {
    SetBlendEquation(BlendEquation::kSubtract);
  }
  const ParticleRenderTransform& r = render_transform;
  const float turn = r.angle * kParticleDegreesToRadians;
  const float turn_cos = std::cos(turn);
  const float turn_sin = std::sin(turn);
  const float texture_width = static_cast<float>(texture->texture_width);
  const float texture_height = static_cast<float>(texture->texture_height);
  for (const Particle& p : particles) {
    if (!p.alive) continue;
    const int64_t t = Milliseconds(p.age);
    float tint[3];
    colour.evaluate(t, tint);
    float size = scale.evaluate1(t);
    float a = alpha.evaluate1(t) * render_alpha;
    float turned = p.rotation;
    // With relative rotation the sprite also follows its heading: atan2 converted to degrees, plus
    // 90.
    if (relative_rotation) turned += std::atan2(p.vy, p.vx) * kParticleRadiansToDegrees + 90.0f;
    turned += r.angle;
    float sx = p.x * r.scale_x;
    float sy = p.y * r.scale_y;
    float x = sx * turn_cos - sy * turn_sin + r.x;
    float y = sx * turn_sin + sy * turn_cos + r.y;
    const ParticleFrame& f = p.frame;
    DrawImage(x, y, 0, (f.u1 - f.u0) * texture_width, (f.v1 - f.v0) * texture_height, f.u0, f.v0,
              f.u1, f.v1, texture, turned, a, size * r.scale_x, size * r.scale_y, tint,
              f.hotspot_x, f.hotspot_y, 0, 0, 0, 0);
  }
  FlushBatches(kAllBatchLayers);
  if (blending == ParticleBlending::kAdd) {
    SetBlendFactors(kBlendSrcAlpha, kBlendInvSrcAlpha);
  } else if (blending == ParticleBlending::kSubtract) {
    SetBlendEquation(BlendEquation::kAdd);
  }
}

}  // namespace quib
