/*
 * Sets up and tears down the renderer, game folder and effect that the particle tests share, and
 * loads or steps effects from text. SetUp seeds the particle random numbers with 1 so that runs
 * repeat.
 */
#include "particle_test_support.h"

#include "particles/particle_random.h"

namespace quib::test {

void ParticleTest::SetUp() {
  StartRenderer(BackendKind::kD3D9);
  AllocateBatchLayers();
  folder_ = std::make_unique<GameFolder>();
  Picture white(8, 8);
  for (size_t i = 0; i < white.rgba.size(); ++i) white.rgba[i] = 255;
  WritePng(*folder_ / "spark.png", white, 4);
  SeedParticleRandom(1);
}

void ParticleTest::TearDown() {
  FreeParticleEffect(effect_);
  RendererTest::TearDown();
  folder_.reset();
}

ParticleEffect* ParticleTest::Load(const std::string& text, const std::string& name) {
  folder_->writeText(name, text);
  // Frees the previous effect first, so each Load replaces it.
  FreeParticleEffect(effect_);
  effect_ = LoadParticleEffect(name);
  return effect_.get();
}

void ParticleTest::Step(int count, float dt) {
  for (int i = 0; i < count; ++i) UpdateParticleEffect(*effect_, dt);
}

}  // namespace quib::test
