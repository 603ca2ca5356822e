// The effect-wide operations: each applies to every generator in file order.
#include "particles/particle.h"

namespace quib {

// Resetting the pointer destroys each generator, and each generator's destructor releases its
// texture reference; a null pointer stays null.
void FreeParticleEffect(std::unique_ptr<ParticleEffect>& effect) { effect.reset(); }

void SetEmitterPosition(ParticleEffect& effect, float x, float y) {
  for (auto& generator : effect.generators) {
    generator->position_x = x;
    generator->position_y = y;
  }
}

void SetEmitterAngle(ParticleEffect& effect, float degrees) {
  for (auto& generator : effect.generators) generator->setAngle(degrees);
}

// Generators advance in file order. Each one ages its own particles before emitting, so new
// particles first move on the next update.
void UpdateParticleEffect(ParticleEffect& effect, float dt) {
  for (auto& generator : effect.generators) generator->update(dt);
}

void RenderParticleEffect(const ParticleEffect& effect) {
  for (const auto& generator : effect.generators) generator->render();
}

void RestartParticleEffect(ParticleEffect& effect) {
  for (auto& generator : effect.generators) generator->restart();
}

void SetEmitting(ParticleEffect& effect, bool emitting) {
  for (auto& generator : effect.generators) generator->emitting = emitting;
}

// True when any generator still emits; false for an effect with no generators.
bool IsEmitting(const ParticleEffect& effect) {
  for (const auto& generator : effect.generators) {
    if (generator->emitting) return true;
  }
  return false;
}

// True only when every generator's flag says so; an empty effect counts as having no live
// particles.
bool HasNoLiveParticles(const ParticleEffect& effect) {
  for (const auto& generator : effect.generators) {
    if (!generator->no_live_particles) return false;
  }
  return true;
}

void SetRenderTransform(ParticleEffect& effect, float x, float y, float angle, float scale_x,
                        float scale_y) {
  for (auto& generator : effect.generators) {
    // The angle is in degrees; render converts it to radians.
    generator->render_transform = ParticleRenderTransform{x, y, angle, scale_x, scale_y};
  }
}

void SetRenderAlpha(ParticleEffect& effect, float alpha) {
  for (auto& generator : effect.generators) generator->render_alpha = alpha;
}

}  // namespace quib
