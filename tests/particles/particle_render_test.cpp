// Drawing effects on the recording back end: the blend state around add and subtract
// generators, the render transform, and the curves' colour, alpha and scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "particle_test_support.h"

namespace quib::test {
namespace {

class ParticleRenderTest : public ParticleTest {
 protected:
  // Renders the effect, recording only that.
  void Render() {
    backend().clearRecording();
    RenderParticleEffect(*effect_);
  }
  // The calls from the first draw on, with the blend calls just before it.
  std::vector<std::string> BlendCalls() const {
    std::vector<std::string> found;
    for (const std::string& call : const_cast<ParticleRenderTest*>(this)->backend().calls) {
      if (call.rfind("blend", 0) == 0 || call.rfind("draw", 0) == 0) found.push_back(call);
    }
    return found;
  }
};

TEST_F(ParticleRenderTest, AddAndSubtractSetTheirBlendStateAroundTheirParticlesAndRestoreIt) {
  struct Case {
    const char* word;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"add", {"blendFactors 5 2", "draw 4 6", "blendFactors 5 6"}},
      {"subtr", {"blendEquation 2", "draw 4 6", "blendEquation 1"}},
      {"alpha", {"draw 4 6"}},
  };
  for (const Case& c : cases) {
    Load(std::string("(generator (texture spark) (particle_limit 1) (burst [0 1]) (blending ") +
         c.word + "))");
    Step(1, 0.1f);
    Render();
    EXPECT_EQ(BlendCalls(), c.calls) << c.word;
  }
}

TEST_F(ParticleRenderTest, NothingIsDrawnWithoutLiveParticles) {
  Load("(generator (texture spark) (particle_limit 1) (burst [0.5 1]) (blending add))");
  Step(1, 0.1f);
  Render();
  EXPECT_TRUE(BlendCalls().empty());
}

TEST_F(ParticleRenderTest, ParticlesAreDrawnThroughTheRenderTransformWithTheirCurves) {
  Load("(generator (texture spark) (particle_limit 1) (burst [0 1]) (particle_color 0 1 0 0) "
       "(particle_alpha 0 0.5) (particle_scale 0 1.5))");
  SetEmitterPosition(*effect_, 10, 0);
  Step(1, 0.1f);
  // The owner's frame: scaled by 2, turned by 90 degrees, placed at (100, 100); the particle
  // at (10, 0) lands at (100, 120).
  SetRenderTransform(*effect_, 100, 100, 90, 2, 2);
  SetRenderAlpha(*effect_, 0.5f);
  Render();
  ASSERT_EQ(backend().draws.size(), 1u);
  const RecordedDraw& draw = backend().draws[0];
  ASSERT_EQ(draw.vertices.size(), 4u);
  float min_x = 1e9f, max_x = -1e9f, min_y = 1e9f, max_y = -1e9f;
  for (const RenderVertex& prepared : draw.vertices) {
    RenderVertex v = DesignVertex(prepared, BackendKind::kD3D9);
    min_x = std::min(min_x, v.x);
    max_x = std::max(max_x, v.x);
    min_y = std::min(min_y, v.y);
    max_y = std::max(max_y, v.y);
    // Red tint, alpha 0.5 x render alpha 0.5.
    EXPECT_EQ(v.color & 0x00ffffffu, 0x00ff0000u);
    EXPECT_NEAR(static_cast<int>(v.color >> 24), 64, 1);
  }
  // 8 x 8 pixels scaled by 1.5 x 2 around the hotspot in the middle.
  EXPECT_NEAR((min_x + max_x) / 2, 100, 0.01);
  EXPECT_NEAR((min_y + max_y) / 2, 120, 0.01);
  EXPECT_NEAR(max_x - min_x, 24, 0.01);
  EXPECT_NEAR(max_y - min_y, 24, 0.01);
}

TEST_F(ParticleRenderTest, RelativeRotationTurnsParticlesWithTheirMotion) {
  // An 8 x 4 frame moving to the right: turned by atan2 (0) + 90 degrees it stands 4 x 8.
  for (int relative : {0, 1}) {
    Load("(generator (texture spark) (particle_limit 1) (burst [0 1]) (coords 0 0 1 0.5) "
         "(starting_velocity 0 100) (starting_direction 0 90 90) (relative_rotation " +
         std::to_string(relative) + "))");
    Step(1, 0.1f);
    Render();
    ASSERT_EQ(backend().draws.size(), 1u);
    float min_x = 1e9f, max_x = -1e9f, min_y = 1e9f, max_y = -1e9f;
    for (const RenderVertex& prepared : backend().draws[0].vertices) {
      RenderVertex v = DesignVertex(prepared, BackendKind::kD3D9);
      min_x = std::min(min_x, v.x);
      max_x = std::max(max_x, v.x);
      min_y = std::min(min_y, v.y);
      max_y = std::max(max_y, v.y);
    }
    EXPECT_NEAR(max_x - min_x, relative ? 4 : 8, 0.01) << relative;
    EXPECT_NEAR(max_y - min_y, relative ? 8 : 4, 0.01) << relative;
  }
}

}  // namespace
}  // namespace quib::test
