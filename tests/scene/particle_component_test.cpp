// The particle and script components inside a scene: emitter placement, the finished flag,
// on_finished once, kill_when_finished, start/stop/restart, the fatal texts, and the script
// component's hooks inside the visual render frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "diag/log.h"
#include "particles/particle_random.h"
#include "render_test_support.h"
#include "scene/particle_component.h"
#include "scene_test_support.h"

namespace quib::test {
namespace {

// Exposes the protected backend and StartRenderer of RendererTest so a fixture can hold a renderer
// as a plain member; TestBody is overridden empty only because the base is a gtest test class
// whose body is never run here.
class RendererHarness : public RendererTest {
 public:
  using RendererTest::backend;
  using RendererTest::StartRenderer;
  // Runs the renderer's teardown by hand, since gtest drives only the fixture's SetUp and
  // TearDown, not this member's.
  void Stop() { RendererTest::TearDown(); }
  void TestBody() override {}
};

// A one-shot effect: two particles at the start of a 1 s cycle, living 0.5 s.
constexpr char kOneShot[] =
    "(generator (texture spark) (particle_limit 10) (looped 0) (burst [0 2]) "
    "(particle_alpha [0 1] [0.5 1]))";

class ParticleComponentTest : public SceneTest {
 protected:
  // Writes both effect files and an 8 x 8 spark.png before any script can load them, starts the
  // renderer, and seeds the particle random source with 1 so emission repeats from run to run.
  void SetUp() override {
    SceneTest::SetUp();
    folder_ = std::make_unique<GameFolder>();
    Picture white(8, 8);
    WritePng(*folder_ / "spark.png", white, 4);
    folder_->writeText("oneshot.txt", kOneShot);
    folder_->writeText("looped.txt",
                       "(generator (texture spark) (particle_limit 50) (flow 0 20))");
    renderer_.StartRenderer(BackendKind::kD3D9);
    AllocateBatchLayers();
    SeedParticleRandom(1);
    // add_particles attaches the component to its object before calling setup and returns it, so
    // each test reaches the component through a Lua global.
    Run(R"(
      s = new_scene('l')
      l = s:layer('l')
      o = obj(l, 'o', {x = 100, y = 100})
      function add_particles(object, settings)
        local p = ParticleComponent()
        object:attach_component(p)
        p:setup(settings)
        return p
      end
    )");
  }
  // Shuts down in reverse of SetUp: the Lua state with its scene first, then the renderer, then
  // the game folder.
  void TearDown() override {
    SceneTest::TearDown();
    renderer_.Stop();
    folder_.reset();
  }
  // Reads a Lua global as a ParticleComponent; the dynamic_cast yields null when the global holds
  // anything else, and the pop keeps the Lua stack balanced.
  ParticleComponent* Component(const char* name) {
    lua_getglobal(state_, name);
    auto* component = dynamic_cast<ParticleComponent*>(LuaToObject(state_, -1));
    lua_pop(state_, 1);
    return component;
  }

  // The first generator of the named component's effect, or null.
  const ParticleGenerator* FirstGenerator(const char* name) {
    ParticleComponent* component = Component(name);
    ParticleEffect* effect = component ? component->effect() : nullptr;
    // at(0) throws rather than reading past the end when the effect has no generators.
    return effect ? effect->generators.at(0).get() : nullptr;
  }

  RendererHarness renderer_;
  std::unique_ptr<GameFolder> folder_;
};

// Worked example: the offset (10, 0) turned by the object's 90 degrees becomes (0, 10), which
// added to the object's (100, 100) puts the emitter at (100, 110) straight after setup.
TEST_F(ParticleComponentTest, TheEmitterFollowsTheComponentInTheFrameOfTheObjectsParent) {
  Run("o:set_angle(90) p = add_particles(o, {particle = 'looped.txt', x = 10, y = 0})");
  const ParticleGenerator* generator = FirstGenerator("p");
  ASSERT_NE(generator, nullptr);
  const ParticleGenerator& g = *generator;
  EXPECT_NEAR(g.position_x, 100, 1e-3);
  EXPECT_NEAR(g.position_y, 110, 1e-3);
  // Moving the object moves the emitter at the next update; emitted particles stay put.
  Run("s:update(0.1)");
  float first_x = g.particles[0].x;
  // The emitter follows the object to x 300, while the particle emitted in the first update keeps
  // the x it had.
  Run("o:set_xy(300, 100) s:update(0.1)");
  EXPECT_NEAR(g.position_x, 300, 1e-3);
  EXPECT_NEAR(g.particles[0].x, first_x, 1e-3);
}

// run_until_finished returns the number of the 0.25 s update in which the component first reports
// finished, or -1 if that does not happen within 20 updates (5 s).
TEST_F(ParticleComponentTest, FinishedFiresOnFinishedOnceEvenAfterARestart) {
  Run(R"(
    function l.done(layer, component) ev('named', layer == l, component:id()) end
    p = add_particles(o, {particle = 'OneShot.txt', on_finished = 'done'})
    function p:on_finished() ev('own') end
    p:finalize_setup()
    function run_until_finished()
      for i = 1, 20 do
        s:update(0.25)
        if p:finished() then return i end
      end
      return -1
    end
  )");
  EXPECT_EQ(Eval("p:finished()"), "false");
  // Alive for 0.5 s, emitting for 1 s: finished in the fifth update of 0.25 s.
  EXPECT_EQ(Eval("run_until_finished()"), "5");
  // The object's own on_finished hook fires before the layer function named by on_finished, which
  // receives the layer and a component whose id is 'particle'.
  EXPECT_EQ(Events(), "own named:true:particle");
  // A further update after finishing adds no second notification.
  Run("s:update(0.25)");
  EXPECT_EQ(Events(), "");
  // Restarting clears the finished flag and the cycle again takes five updates, yet neither hook
  // fires a second time.
  Run("p:restart()");
  EXPECT_EQ(Eval("p:finished()"), "false");
  EXPECT_EQ(Eval("run_until_finished()"), "5");
  EXPECT_EQ(Events(), "");
}

// Four updates of 0.25 s reach 1 s without finishing, so the object is alive and on_kill silent;
// the fifth finishes the effect and kills the owning object.
TEST_F(ParticleComponentTest, KillWhenFinishedRemovesTheObject) {
  Run(R"(
    function o:on_kill() ev('killed') end
    o:finalize_setup()
    p = add_particles(o, {particle = 'oneshot.txt', kill_when_finished = true})
    for i = 1, 4 do s:update(0.25) end
  )");
  EXPECT_EQ(Events(), "");
  EXPECT_EQ(Eval("o:dead()"), "false");
  Run("s:update(0.25)");
  EXPECT_EQ(Events(), "killed");
}

// Setting the flag after setup works like passing kill_when_finished to setup: five updates kill
// the object.
TEST_F(ParticleComponentTest, SetKillWhenFinishedTurnsItOn) {
  Run(R"(
    function o:on_kill() ev('killed') end
    o:finalize_setup()
    p = add_particles(o, {particle = 'oneshot.txt'})
    p:set_kill_when_finished(true)
    for i = 1, 5 do s:update(0.25) end
  )");
  EXPECT_EQ(Events(), "killed");
}

// The looped effect runs for 0.2 s first so that some particles are alive to compare against.
TEST_F(ParticleComponentTest, StopLetsParticlesFadeStopTrueClearsThemStartResumesOrRestarts) {
  Run("p = add_particles(o, {particle = 'looped.txt'}) s:update(0.2)");
  const ParticleGenerator* generator = FirstGenerator("p");
  ASSERT_NE(generator, nullptr);
  const ParticleGenerator& g = *generator;
  int live = g.liveParticleCount();
  ASSERT_GT(live, 0);
  Run("p:stop() s:update(0.1)");
  // A plain stop halts emission but leaves the live particles untouched over the next update.
  EXPECT_EQ(g.liveParticleCount(), live);
  EXPECT_FALSE(g.emitting);
  Run("p:start() s:update(0.1)");
  EXPECT_TRUE(g.emitting);
  EXPECT_GT(g.liveParticleCount(), live);
  // 0.3 is 0.2 plus one 0.1 update: of the two 0.1 updates since then, only one added to
  // generator_time.
  EXPECT_NEAR(g.generator_time, 0.3, 1e-6);  // resumed, not restarted
  // stop(true) empties the generator at once, without waiting for an update.
  Run("p:stop(true)");
  EXPECT_EQ(g.liveParticleCount(), 0);
  EXPECT_FALSE(g.emitting);
  // A non-boolean argument does not clear.
  Run("p:start() s:update(0.1) p:stop(1)");
  EXPECT_GT(g.liveParticleCount(), 0);

  // A one-shot that has finished is started over by start: its finished flag clears and its time
  // goes back to 0.
  Run("q = add_particles(o, {particle = 'oneshot.txt'}) for i = 1, 5 do s:update(0.25) end");
  ASSERT_EQ(Eval("q:finished()"), "true");
  const ParticleGenerator* second = FirstGenerator("q");
  ASSERT_NE(second, nullptr);
  const ParticleGenerator& one_shot = *second;
  Run("q:start()");
  EXPECT_EQ(Eval("q:finished()"), "false");
  EXPECT_TRUE(one_shot.emitting);
  EXPECT_EQ(one_shot.generator_time, 0.0);
}

// A missing particle setting is logged with '(null)' in place of the name; a file that holds no
// generator is refused the same way, under its own name.
TEST_F(ParticleComponentTest, MissingOrEmptyEffectIsFatal) {
  folder_->writeText("empty.txt", "(texture spark)");
  EXPECT_THROW(Run("add_particles(o, {})"), ErrorException);
  EXPECT_EQ(LogCount("Particle component is missing particle FX definition ((null))"), 1);
  EXPECT_THROW(Run("add_particles(o, {particle = 'empty.txt'})"), ErrorException);
  EXPECT_EQ(LogCount("Particle component is missing particle FX definition (empty.txt)"), 1);
}

// The layer alpha of 0.5 reaches the top byte of the vertex colour as about 128 (0.5 * 255 =
// 127.5, checked with a tolerance of 1).
TEST_F(ParticleComponentTest, RendersWithItsBlendingAndTheLayersAlpha) {
  Run(R"(
    l:set_alpha(0.5)
    p = add_particles(o, {particle = 'looped.txt', blending = 'add'})
    s:update(0.1)
  )");
  RecordingBackend& backend = renderer_.backend();
  backend.clearRecording();
  Run("s:render()");
  FlushBatches(kAllBatchLayers);
  // Position of the first call that begins with prefix.
  auto at = [&](const std::string& prefix) {
    return std::find_if(backend.calls.begin(), backend.calls.end(),
                        [&](const std::string& call) { return call.rfind(prefix, 0) == 0; }) -
           backend.calls.begin();
  };
  ASSERT_FALSE(backend.draws.empty());
  // The '5 2' factors come before the first draw and '5 6' after it; the third check also proves
  // the '5 6' call was recorded at all.
  EXPECT_LT(at("blendFactors 5 2"), at("draw "));
  EXPECT_LT(at("draw "), at("blendFactors 5 6"));
  EXPECT_LT(at("blendFactors 5 6"), static_cast<long>(backend.calls.size()));
  EXPECT_NEAR(static_cast<int>(backend.draws[0].vertices[0].color >> 24), 128, 1);
}

// The event shows that on_update receives the scene's dt and that the component's id is 'script'.
TEST_F(ParticleComponentTest, ScriptComponentCallsItsHooksInsideTheRenderFrame) {
  Run(R"(
    c = ScriptComponent()
    o:attach_component(c)
    c:setup{blending = 'add'}
    function c:on_update(dt) ev('update', self:id(), dt) end
    c:finalize_setup()
    s:update(0.25)
  )");
  EXPECT_EQ(Events(), "update:script:0.25");
  RecordingBackend& backend = renderer_.backend();
  backend.clearRecording();
  // Without on_render nothing is drawn, but the blending is still set and restored.
  Run("s:render()");
  EXPECT_TRUE(backend.draws.empty());
  // Searching for '5 6' only after the first '5 2' checks the order, not merely that both appear.
  auto first = std::find(backend.calls.begin(), backend.calls.end(), "blendFactors 5 2");
  ASSERT_NE(first, backend.calls.end());
  EXPECT_NE(std::find(first, backend.calls.end(), "blendFactors 5 6"), backend.calls.end());
  // finalize_setup is called again after on_render is defined, as it was after on_update, and the
  // next render runs that hook once.
  Run(R"(
    function c:on_render() ev('render', self:id()) end
    c:finalize_setup()
    s:render()
  )");
  EXPECT_EQ(Events(), "render:script");
}

}  // namespace
}  // namespace quib::test
