// Particle effects: sets of generators read from Parcon effect files. Each generator emits
// textured particles from a point (optionally spread over the opaque pixels of a mask image),
// moves them under gravity and radial and tangential acceleration, and fades, tints, scales
// and spins them through keyed curves over their lifetime.
//
// The owner of an effect (the particle component, the scripts' particle functions) runs the
// simulation in its own frame: it places the emitters, updates the effect with its time step
// and, before drawing, sets a render transform and an alpha. Times are seconds; curves are
// keyed in whole milliseconds. Random numbers come from the engine's own particle generator
// (particle_random.h), so an effect looks the same on every platform for a given seed.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace quib {

struct Texture;

inline constexpr int kParticleCurveMaxKeys = 16;
// particle_limit is clamped to 0 .. this many slots per generator.
inline constexpr int kParticleLimitMax = 100000;

struct ParticleCurveKey {
  int time_ms = 0;
  float value[3] = {0, 0, 0};
};

// Up to 16 keys in ascending time.
struct ParticleCurve {
  std::vector<ParticleCurveKey> keys;

  // Adds a key or replaces the one at the same time. False (nothing changes) when the curve is
  // full and the time is new.
  bool setKey(const ParticleCurveKey& key);
  // The components at t milliseconds: 0 without keys, clamped to the first and last keys,
  // linear in between.
  void evaluate(int64_t t_ms, float out[3]) const;
  float evaluate1(int64_t t_ms) const;
  bool empty() const { return keys.empty(); }
};

struct ParticleFrame {
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
  float hotspot_x = 0, hotspot_y = 0;
};

struct Particle {
  float x = 0, y = 0;
  float vx = 0, vy = 0;
  float rotation = 0;
  float gravity = 0, radial = 0, tangential = 0;
  bool alive = false;
  float age = 0;
  ParticleFrame frame;
};

enum class ParticleBlending : int { kAlpha = 0, kAdd = 1, kSubtract = 2 };

struct ParticleRenderTransform {
  float x = 0, y = 0, angle = 0, scale_x = 1, scale_y = 1;
};

struct ParticleGenerator {
  ParticleGenerator() = default;
  ~ParticleGenerator();
  ParticleGenerator(const ParticleGenerator&) = delete;
  ParticleGenerator& operator=(const ParticleGenerator&) = delete;

  ParticleCurve alpha, colour, scale, spin;  // of the particle's age
  ParticleCurve flow, burst;                 // of the cycle time
  ParticleCurve starting_direction, starting_rotation, starting_velocity;  // min, max
  float gravity[2] = {0, 0};
  float radial[2] = {0, 0};
  float tangential[2] = {0, 0};
  float lifetime = 0;  // seconds
  float cycle = 0;     // seconds
  // Kept in double so that long runs keep their millisecond resolution.
  double generator_time = 0;
  double next_emission = 0;
  Texture* texture = nullptr;  // one reference held
  ParticleBlending blending = ParticleBlending::kAlpha;
  std::vector<Particle> particles;  // the fixed pool
  int explosion_parts = 0;          // stored only
  float position_x = 0, position_y = 0;
  float angle = 0, angle_sin = 0, angle_cos = 1;
  bool no_live_particles = true;
  bool emitting = true;
  bool looped = true;
  bool relative_direction = false;
  bool relative_rotation = false;
  std::vector<ParticleFrame> frames;
  std::vector<float> mask_points;  // x, y pairs
  ParticleRenderTransform render_transform;
  float render_alpha = 1;

  // The cycle in whole milliseconds, at least 1 so the cycle position is always defined.
  int64_t cycleMilliseconds() const;
  void setAngle(float degrees);
  // Updates the live particles, then emits.
  void update(float dt);
  void restart();
  void render() const;
  int liveParticleCount() const;

 private:
  void updateParticles(float dt);
  void updateEmitter(float dt);
  // Spawns one particle with the ranges of the cycle position; false when every slot is in
  // use. free_search is where this update's search for a free slot continues.
  bool spawn(const float speed[3], const float direction[3], const float rotation[3],
             size_t& free_search);
};

struct ParticleEffect {
  std::vector<std::unique_ptr<ParticleGenerator>> generators;
};

// Reads the effect file; null when it holds no generator. Fatal for missing files and
// textures and for the errors of the file format.
std::unique_ptr<ParticleEffect> LoadParticleEffect(std::string_view path);
// Releases textures and memory (null is ignored).
void FreeParticleEffect(std::unique_ptr<ParticleEffect>& effect);
void SetEmitterPosition(ParticleEffect& effect, float x, float y);
void SetEmitterAngle(ParticleEffect& effect, float degrees);
// Particle update, then emitter update, per generator in file order.
void UpdateParticleEffect(ParticleEffect& effect, float dt);
void RenderParticleEffect(const ParticleEffect& effect);
// Every particle dead; every generator back at the start of its cycle and emitting.
void RestartParticleEffect(ParticleEffect& effect);
void SetEmitting(ParticleEffect& effect, bool emitting);
bool IsEmitting(const ParticleEffect& effect);
bool HasNoLiveParticles(const ParticleEffect& effect);
void SetRenderTransform(ParticleEffect& effect, float x, float y, float angle, float scale_x,
                        float scale_y);
void SetRenderAlpha(ParticleEffect& effect, float alpha);

}  // namespace quib
