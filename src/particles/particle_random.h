// The random numbers of particle effects: a 31-bit linear congruential generator yielding
// integers 0 to 32767, the same sequence on every platform for the same seed, so effects look
// alike everywhere and tests can fix them. Main thread only.
#pragma once

#include <cstdint>

namespace quib {

inline constexpr int kParticleRandomMax = 32767;

void SeedParticleRandom(uint32_t seed);
// The next integer in 0 .. 32767.
int ParticleRandomInt();
// ParticleRandomInt() / 32767: a number in [0, 1].
float ParticleRandomUnit();
// a + r (b - a) with r = ParticleRandomUnit().
float ParticleRandomRange(float a, float b);

}  // namespace quib
