/*
 * One shared 32-bit state advances by multiply-and-add with unsigned wraparound; each draw returns
 * bits 16 to 30 of the new state, and the float helpers scale that draw.
 */
#include "particles/particle_random.h"

namespace quib {
namespace {
// The state starts as if seeded with 1.
uint32_t g_state = 1;
}  // namespace

void SeedParticleRandom(uint32_t seed) { g_state = seed; }

int ParticleRandomInt() {
  g_state = g_state * 214013u + 2531011u;
  // From seed 1 the state becomes 2745024 and the draw is 41.
  return static_cast<int>((g_state >> 16) & 0x7fffu);
}

float ParticleRandomUnit() {
  return static_cast<float>(ParticleRandomInt()) / static_cast<float>(kParticleRandomMax);
}

float ParticleRandomRange(float a, float b) { return a + ParticleRandomUnit() * (b - a); }

}  // namespace quib
