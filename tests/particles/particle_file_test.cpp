// Effect files: generators in place and in their own files, key forms, defaults, frames,
// masks, blending words, limits, and the fatal reports.
#include <gtest/gtest.h>

#include "diag/log.h"
#include "particle_test_support.h"
#include "render/texture.h"
#include "support/log_capture.h"

#include "support/case_name.h"
namespace quib::test {
namespace {

// Fixture only; its SetUp supplies the white 8 x 8 spark texture that every generator here names.
class ParticleFileTest : public ParticleTest {};

TEST_F(ParticleFileTest, ReadsBothKeyFormsFillsMissingComponentsAndRaisesLifetimeAndCycle) {
  // Bare values make one key whose first number is its time in seconds, and each bracketed list
  // makes one key. The list outside the generator, ignored, adds no generator.
  ASSERT_TRUE(Load(R"(
    (Generator
      (texture spark) (particle_limit 5)
      (particle_alpha [0 0] [0.2 1 99] [1.5 0])
      (particle_color 0.25 1 0.5)
      (particle_scale 0.0004 2)
      (starting_velocity [0 10] [2.5 30 40])
      (flow 0.7 3 4))
    (ignored 1))"));
  ASSERT_EQ(effect_->generators.size(), 1u);
  const ParticleGenerator& g = Generator();
  ASSERT_EQ(g.alpha.keys.size(), 3u);
  // 0.2 s is stored as 200 ms.
  EXPECT_EQ(g.alpha.keys[1].time_ms, 200);
  EXPECT_FLOAT_EQ(g.alpha.keys[1].value[0], 1);
  EXPECT_EQ(g.alpha.keys[2].time_ms, 1500);
  // Colour (0.25 s): two values, the missing third repeats the second.
  ASSERT_EQ(g.colour.keys.size(), 1u);
  EXPECT_EQ(g.colour.keys[0].time_ms, 250);
  EXPECT_FLOAT_EQ(g.colour.keys[0].value[0], 1);
  EXPECT_FLOAT_EQ(g.colour.keys[0].value[1], 0.5f);
  EXPECT_FLOAT_EQ(g.colour.keys[0].value[2], 0.5f);
  // 0.0004 s truncates to 0 ms.
  EXPECT_EQ(g.scale.keys[0].time_ms, 0);
  // A missing maximum equals the minimum.
  EXPECT_FLOAT_EQ(g.starting_velocity.keys[0].value[1], 10);
  EXPECT_FLOAT_EQ(g.starting_velocity.keys[1].value[1], 40);
  // Lifetime 1.5 is the time of the last alpha key, the latest of the particle curves. Cycle 2.5
  // is the time of the last starting_velocity key.
  EXPECT_FLOAT_EQ(g.lifetime, 1.5f);
  EXPECT_FLOAT_EQ(g.cycle, 2.5f);
  // One particle slot for each unit of particle_limit.
  EXPECT_EQ(g.particles.size(), 5u);
  EXPECT_EQ(g.explosion_parts, 2);
}

TEST_F(ParticleFileTest, DefaultsFillWhatTheKeysLeft) {
  Load("(generator (texture spark) (particle_limit 1))");
  const ParticleGenerator& g = Generator();
  // With no keys given, scale, alpha and every colour component evaluate to 1 at time 0.
  EXPECT_FLOAT_EQ(g.scale.evaluate1(0), 1);
  EXPECT_FLOAT_EQ(g.alpha.evaluate1(0), 1);
  float colour[3];
  g.colour.evaluate(0, colour);
  EXPECT_FLOAT_EQ(colour[2], 1);
  EXPECT_FLOAT_EQ(g.lifetime, 1);
  EXPECT_FLOAT_EQ(g.cycle, 1);
  EXPECT_TRUE(g.looped);
  EXPECT_TRUE(g.emitting);
  EXPECT_TRUE(g.no_live_particles);
  // One frame covering the texture, its hotspot in the middle.
  ASSERT_EQ(g.frames.size(), 1u);
  EXPECT_FLOAT_EQ(g.frames[0].u1, 1);
  EXPECT_FLOAT_EQ(g.frames[0].hotspot_x, g.texture->texture_width / 2.0f);
}

TEST_F(ParticleFileTest, AGeneratorMayLiveInItsOwnFileAndIncludesDoNotChain) {
  // The generator file names itself and the effect again: its "generator" lists are not
  // generator keys, so nothing is read twice and nothing loops.
  folder_->writeText("fx/spark.gen",
                     "(texture spark) (particle_limit 7) (generator fx/spark.gen) (generator fx.txt)");
  // The effect names FX/Spark.gen while the file was written as fx/spark.gen, so the lookup
  // ignores case. Generators keep the order of their lists: the file's comes first, then the
  // inline one.
  ASSERT_TRUE(Load("(generator FX/Spark.gen) (generator (texture spark) (particle_limit 2))"));
  ASSERT_EQ(effect_->generators.size(), 2u);
  EXPECT_EQ(Generator(0).particles.size(), 7u);
  EXPECT_EQ(Generator(1).particles.size(), 2u);
}

TEST_F(ParticleFileTest, AFileWithoutGeneratorsGivesNoEffect) {
  // Load returns effect_.get(), so a file with only top-level keys leaves it null.
  EXPECT_EQ(Load("(particle_limit 10) (texture spark)"), nullptr);
}

TEST_F(ParticleFileTest, FramesFromCoordsAndSprites) {
  Picture sheet(32, 16);
  WritePng(*folder_ / "sheet.png", sheet, 4);
  // Each sprite line reads name, x, y, width, height and hotspot. For b, x runs from 8 to 24 of
  // 32, which gives u from 0.25 to 0.75.
  folder_->writeText("sheet.txt", "a 0 0 8 8 2 3\nb 8 0 16 16 8 8\n");
  Load("(generator (texture sheet) (particle_limit 1) (coords 0 0 0.5 1) (sprite a b))");
  const ParticleGenerator& g = Generator();
  // The coords frame comes first, then the sprites in the order they are named.
  ASSERT_EQ(g.frames.size(), 3u);
  EXPECT_FLOAT_EQ(g.frames[0].hotspot_x, 8);  // (0.5 - 0) x 32 / 2
  // (1 - 0) x 16 / 2.
  EXPECT_FLOAT_EQ(g.frames[0].hotspot_y, 8);
  EXPECT_FLOAT_EQ(g.frames[2].u0, 0.25f);
  EXPECT_FLOAT_EQ(g.frames[2].u1, 0.75f);
  EXPECT_FLOAT_EQ(g.frames[2].v1, 1);
  EXPECT_FLOAT_EQ(g.frames[1].hotspot_x, 2);
  EXPECT_FLOAT_EQ(g.frames[1].hotspot_y, 3);
}

TEST_F(ParticleFileTest, BlendingWordsAreExact) {
  // Only the lowercase words add and subtr select a mode. Any other word, subtract included,
  // leaves alpha blending.
  const std::pair<const char*, ParticleBlending> cases[] = {
      {"add", ParticleBlending::kAdd},
      {"subtr", ParticleBlending::kSubtract},
      {"ADD", ParticleBlending::kAlpha},
      {"subtract", ParticleBlending::kAlpha},
  };
  for (const auto& [word, expected] : cases) {
    Load(std::string("(generator (texture spark) (particle_limit 1) (blending ") + word + "))");
    EXPECT_EQ(Generator().blending, expected) << word;
  }
  // A later blending list overrides an earlier one.
  Load("(generator (texture spark) (particle_limit 1) (blending add) (blending alpha))");
  EXPECT_EQ(Generator().blending, ParticleBlending::kAlpha);
}

TEST_F(ParticleFileTest, ParticleLimitIsClamped) {
  // A negative limit gives no particle slots.
  Load("(generator (texture spark) (particle_limit -4))");
  EXPECT_EQ(Generator().particles.size(), 0u);
  Load("(generator (texture spark) (particle_limit 2000000000))");
  EXPECT_EQ(Generator().particles.size(), static_cast<size_t>(kParticleLimitMax));
}

TEST_F(ParticleFileTest, AGeneratorWithoutParticleLimitIsReported) {
  LogCapture log;
  // The missing limit is reported but not fatal. The generator has no slots, so the flow emits
  // nothing.
  Load("(generator (texture spark) (flow 0 10))");
  EXPECT_TRUE(log.contains("has no particle_limit")) << log.text();
  Step(3, 0.1f);
  EXPECT_TRUE(HasNoLiveParticles(*effect_));
}

TEST_F(ParticleFileTest, ExtraKeysBeyondSixteenAreIgnoredAndDoNotRaiseTheLifetime) {
  std::string keys;
  // Key times run from 0 to 1.6 s in steps of 0.1.
  for (int i = 0; i < 17; ++i) keys += "[" + std::to_string(i * 0.1) + " 1] ";
  LogCapture log;
  Load("(generator (texture spark) (particle_limit 1) (particle_alpha " + keys + "))");
  EXPECT_EQ(Generator().alpha.keys.size(), 16u);
  // The sixteenth key, at 1.5 s, is the last one kept, so it sets the lifetime.
  EXPECT_FLOAT_EQ(Generator().lifetime, 1.5f);
  EXPECT_TRUE(log.contains("more than 16 keys")) << log.text();
}

TEST_F(ParticleFileTest, ACycleUnderOneMillisecondIsTreatedAsOneMillisecond) {
  // 0.0005 s truncates to 0 ms, which is then raised to 1.
  Load("(generator (texture spark) (particle_limit 50) (burst [0.0005 3]))");
  EXPECT_EQ(Generator().cycleMilliseconds(), 1);
  // Every update completes whole 1 ms cycles, so the burst window is always empty.
  Step(3, 0.01f);
  EXPECT_EQ(Generator().liveParticleCount(), 0);
}

TEST_F(ParticleFileTest, MaskPointsCoverTheOpaquePixelsOfTheSelectedChannel) {
  Picture mask(3, 3);
  mask.at(0, 0)[1] = 255;  // green only
  mask.at(2, 2)[1] = 200;
  mask.at(1, 1)[0] = 255;  // red only
  mask.at(2, 0)[1] = 31;   // not above 31
  WritePng(*folder_ / "shape.png", mask, 4);
  // Only green values above 31 count, so the points come from pixels (0, 0) and (2, 2) of the 3 x
  // 3 picture, mapped onto -10..10 on each axis.
  Load("(generator (texture spark) (particle_limit 1) (shape_mask_green shape 20))");
  // 20 units wide; the height follows the proportions: 20.
  EXPECT_EQ(Generator().mask_points, (std::vector<float>{-10, -10, 10, 10}));
  // Neither of these two forms yields the green points; each leaves the single point (0, 0).
  Load("(generator (texture spark) (particle_limit 1) (SHAPE_MASK shape.png 20 4))");
  EXPECT_EQ(Generator().mask_points, (std::vector<float>{0, 0}));
  Load("(generator (texture spark) (particle_limit 1) (shape_mask shape))");
  EXPECT_EQ(Generator().mask_points, (std::vector<float>{0, 0}));
}

// One fatal case: its name is used for the test name, then the effect text, then the text the log
// must contain.
struct FatalCase {
  const char* name;
  const char* file;
  const char* message;
};

class ParticleFileFatal : public ParticleFileTest, public ::testing::WithParamInterface<FatalCase> {};

TEST_P(ParticleFileFatal, IsReportedWithItsText) {
  LogCapture log;
  folder_->writeText("fx.txt", GetParam().file);
  // The load throws ErrorException instead of returning null, so the assignment happens only if it
  // returns.
  EXPECT_THROW(effect_ = LoadParticleEffect("fx.txt"), ErrorException);
  EXPECT_TRUE(log.contains(GetParam().message)) << log.text();
}

// The texture is needed by sprite, by coords and by the default frame, so each of those cases
// reports it as not initialized.
INSTANTIATE_TEST_SUITE_P(
    Errors, ParticleFileFatal,
    ::testing::Values(
        FatalCase{"MissingGeneratorFile", "(generator missing.gen)",
                  "Parcon Error: Cannot find file missing.gen!"},
        FatalCase{"SpriteBeforeTexture", "(generator (particle_limit 1) (sprite a))",
                  "Texture is not initialized!"},
        FatalCase{"CoordsWithoutTexture", "(generator (particle_limit 1) (coords 0 0 1 1))",
                  "Texture is not initialized!"},
        FatalCase{"NoTextureForTheDefaultFrame", "(generator (particle_limit 1))",
                  "Texture is not initialized!"},
        FatalCase{"MissingSprite", "(generator (texture spark) (particle_limit 1) (sprite nope))",
                  "Can't find sptite \"nope\" in texture \"spark.png\"!"},
        FatalCase{"KeyWithoutValue", "(generator (texture spark) (particle_limit 1) (particle_alpha [0.5]))",
                  "Parcon Error: More data expected!"}),
    CaseName<FatalCase>);

TEST_F(ParticleFileTest, AMissingEffectFileIsFatal) {
  LogCapture log;
  EXPECT_THROW(LoadParticleEffect("FX/None.txt"), ErrorException);
  // The message gives the requested path in lowercase.
  EXPECT_TRUE(log.contains("Parcon Error: Cannot find file fx/none.txt!")) << log.text();
}

}  // namespace
}  // namespace quib::test
