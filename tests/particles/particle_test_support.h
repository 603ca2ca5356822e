// Shared pieces of the particle tests: a renderer on the recording back end, a mounted game
// folder with an 8 x 8 white texture "spark.png", and effects loaded from text on the spot.
#pragma once

#include <memory>
#include <string>

#include "particles/particle.h"
#include "render_test_support.h"

namespace quib::test {

class ParticleTest : public RendererTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes text as the file name and loads it; the effect stays loaded for the test.
  ParticleEffect* Load(const std::string& text, const std::string& name = "fx.txt");
  ParticleGenerator& Generator(size_t index = 0) { return *effect_->generators.at(index); }
  // Updates the effect count times with the step dt.
  void Step(int count, float dt);

  std::unique_ptr<GameFolder> folder_;
  std::unique_ptr<ParticleEffect> effect_;
};

}  // namespace quib::test
