// Scenes drawn through the renderer onto the recording back end: list order, the render
// frame's state set-up and restore, the grid mesh, prerendered layers, and the bitmap
// components' textures, sizes and animations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "base/engine_config.h"
#include "input/input.h"
#include "render/render_color.h"
#include "render/texture.h"
#include "render_test_support.h"
#include "scene/animated_bitmap_component.h"
#include "scene/animated_grid_component.h"
#include "scene_render_support.h"
#include "scene_test_support.h"

namespace quib::test {
namespace {

// Attaches a BitmapComponent to object before setup and fills in sheet.png when settings names no
// bitmap, writing that default into the caller's table.
constexpr const char* kBitmapHelper = R"(
  function bitmap(object, settings)
    local b = BitmapComponent()
    object:attach_component(b)
    settings.bitmap = settings.bitmap or 'sheet.png'
    b:setup(settings)
    return b
  end
)";

// Each f frame has its hotspot at (4, 4), so an object at x 104 draws its quad from 100; the
// expected lefts therefore read off the order in which objects are drawn.
TEST_F(SceneRenderTest, DrawsLayersAndObjectsInListOrderAndSortReordersThem) {
  Run(kBitmapHelper);
  Run(R"(
    s = new_scene('back', 'front')
    a = obj(s:layer('back'), 'a', {x = 104, z = 2})
    b = obj(s:layer('back'), 'b', {x = 204, z = 1})
    c = obj(s:layer('front'), 'c', {x = 304})
    for _, o in ipairs{a, b, c} do bitmap(o, {sprite = 'f0'}) end
  )");
  RenderScene();
  // All three sprites share sheet.png, so they are merged into one draw and the drawing order
  // shows up as the order of quads within it.
  ASSERT_EQ(backend().draws.size(), 1u);  // one texture: one batch
  EXPECT_EQ(QuadLefts(backend().draws[0]), (std::vector<int>{100, 200, 300}));
  // After sorting, b (z 1) comes before a (z 2) in the back layer, while the front layer's c stays
  // last.
  Run("s:layer('back'):sort()");
  RenderScene();
  ASSERT_EQ(backend().draws.size(), 1u);
  EXPECT_EQ(QuadLefts(backend().draws[0]), (std::vector<int>{200, 100, 300}));
  // A disabled object and a dead layer are not drawn.
  Run("b:set_enabled(false) s:layer('front'):kill()");
  RenderScene();
  ASSERT_EQ(backend().draws.size(), 1u);
  EXPECT_EQ(QuadLefts(backend().draws[0]), (std::vector<int>{100}));
}

// Compares positions in the recorded call list to show the alpha test is switched on just for this
// component's draw and switched back afterwards.
TEST_F(SceneRenderTest, BlendingAndAlphaTestAreSetForTheComponentAndRestored) {
  Run(kBitmapHelper);
  Run(R"(
    s = new_scene('l')
    o = obj(s:layer('l'), 'o', {x = 10})
    bitmap(o, {sprite = 'f1', blending = 'Additive', alpha_test_function = 'greater',
               alpha_test_value = 0.5})
  )");
  RenderScene();
  int greater = CompareFuncFromName("greater");
  // The alpha test value 0.5 is recorded as 127: 0.5 * 255 = 127.5, cut to an integer.
  size_t test_on = CallIndex("alphaTest " + std::to_string(greater) + " 127");
  // A single quad: four vertices and six indices.
  size_t draw = CallIndex("draw 4 6");
  size_t test_off = CallIndex("alphaTest 7 0");
  // CallIndex returns calls.size() for a call that never happened, so each ASSERT_LT against the
  // size checks that the call was recorded before its position is compared.
  ASSERT_LT(test_on, backend().calls.size());
  EXPECT_LT(test_on, draw);
  ASSERT_LT(draw, backend().calls.size());
  EXPECT_LT(draw, test_off);
  ASSERT_LT(test_off, backend().calls.size());
  // Additive blending while drawing, normal alpha blending afterwards.
  EXPECT_EQ(backend().draws[0].blend_destination, kBlendOne);
  // Whatever factors were set along the way, the last pair recorded is '5 6', which stays in force
  // after the frame.
  auto factors = backend().callsStartingWith("blendFactors");
  ASSERT_FALSE(factors.empty());
  EXPECT_EQ(factors.back(), "blendFactors 5 6");
}

// A 2 x 2 grid has (2 + 1) * (2 + 1) = 9 vertices and 2 * 2 cells of two triangles each, 24
// indices; with a row stride of 3, the first cell's triangles are 0, 1, 4 and 0, 4, 3.
TEST_F(SceneRenderTest, AGridIsOneIndexedDrawOfItsMesh) {
  Run(R"(
    s = new_scene('l')
    o = obj(s:layer('l'), 'o', {x = 100, y = 100})
    grid = AnimatedGridComponent()
    o:attach_component(grid)
    grid:setup{bitmap = 'sheet.png', sprite = 'wide', rows = 2, columns = 2, fx = 'water'}
    s:update(0.25)
  )");
  auto* grid = Global<AnimatedGridComponent>("grid");
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->mesh().size(), 9u);
  EXPECT_EQ(grid->indices().size(), 24u);
  EXPECT_EQ(std::vector<uint16_t>(grid->indices().begin(), grid->indices().begin() + 6),
            (std::vector<uint16_t>{0, 1, 4, 0, 4, 3}));
  RenderScene();
  ASSERT_EQ(backend().draws.size(), 1u);
  EXPECT_EQ(backend().draws[0].vertices.size(), 9u);
  EXPECT_EQ(backend().draws[0].indices.size(), 24u);
  // The grid's draw uses wrapping texture addressing.
  EXPECT_EQ(backend().draws[0].address_mode, kAddressWrap);
  // The top row of a water grid stays put: its first vertex is the pivot offset.
  RenderVertex top_left =
      RendererHarness::DesignVertex(backend().draws[0].vertices[0], BackendKind::kD3D9);
  // The wide sprite's hotspot (32, 8) puts its top-left at (100 - 32, 100 - 8) for an object at
  // (100, 100).
  EXPECT_NEAR(top_left.x, 100 - 32, 0.01);
  EXPECT_NEAR(top_left.y, 100 - 8, 0.01);
}

// A 1 x 1 bend grid has four vertices in rows of two, so index 0 is the top-left corner and index
// 2 the bottom-left.
TEST_F(SceneRenderTest, ABendingGridSwingsItsTopRowAboutThePivot) {
  Run(R"(
    s = new_scene('l')
    o = obj(s:layer('l'), 'o')
    grid = AnimatedGridComponent()
    o:attach_component(grid)
    grid:setup{bitmap = 'sheet.png', sprite = 'wide', rows = 1, columns = 1, fx = 'bend',
               range = 90, speed = 4}
    s:update(1)  -- a quarter period: the full range
  )");
  auto* grid = Global<AnimatedGridComponent>("grid");
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(grid->mesh().size(), 4u);
  // Turning by 90 degrees maps (x, y) to (-y, x), so (-32, -8) becomes (8, -32).
  EXPECT_NEAR(grid->mesh()[0].x, 8, 1e-3);  // (-32, -8) turned by 90 degrees
  EXPECT_NEAR(grid->mesh()[0].y, -32, 1e-3);
  EXPECT_NEAR(grid->mesh()[2].x, -32, 1e-3);  // the bottom row stays
  EXPECT_NEAR(grid->mesh()[2].y, 8, 1e-3);
}

// Rows 0 and columns -3 are raised to 1 each, with one log line; 300 x 300 would need 301 * 301 =
// 90601 vertices and is refused with another, and huge ends up 3 rows by 1 column.
TEST_F(SceneRenderTest, GridSizesThatCannotBeDrawnAreRefused) {
  Run(R"(
    s = new_scene('l')
    o = obj(s:layer('l'), 'o')
    thin = AnimatedGridComponent()
    o:attach_component(thin)
    thin:setup{bitmap = 'sheet.png', sprite = 'wide', rows = 0, columns = -3}
    huge = AnimatedGridComponent()
    o:attach_component(huge)
    huge:setup{bitmap = 'sheet.png', sprite = 'wide', rows = 300, columns = 300}
  )");
  auto* thin = Global<AnimatedGridComponent>("thin");
  auto* huge = Global<AnimatedGridComponent>("huge");
  EXPECT_EQ(thin->rows(), 1);
  EXPECT_EQ(thin->columns(), 1);
  EXPECT_EQ(huge->rows(), 3);
  EXPECT_EQ(huge->columns(), 1);
  EXPECT_EQ(LogCount("each is at least 1"), 1);
  EXPECT_EQ(LogCount("need more than 65535 vertices"), 1);
}

// Counts at the edge of the int range (and beyond it) must neither wrap past the vertex
// limit nor reach the mesh: each is refused and the previous grid kept and drawable.
TEST_F(SceneRenderTest, GridSizesNearTheIntLimitAreRefusedWithoutWrapping) {
  // Each pair is Lua source: 2147483647 is the largest int, so cells + 1 does not fit in an int;
  // 1e300 and -1e300 lie far outside int; 0/0 is NaN in Lua.
  const char* cases[][2] = {{"2147483647", "1"},  {"1", "2147483647"},
                            {"2147483647", "2147483647"}, {"1e300", "2"},
                            {"2", "-1e300"}, {"0/0", "0/0"}};
  for (const auto& c : cases) {
    // Each case builds a fresh scene with a working 2 x 2 grid, then calls setup again with only
    // the bad counts, so a refused size leaves a grid that still passes the checks below.
    Run(std::string("s = new_scene('l') o = obj(s:layer('l'), 'o') g = AnimatedGridComponent() "
                    "o:attach_component(g) g:setup{bitmap = 'sheet.png', sprite = 'wide', "
                    "rows = 2, columns = 2} g:setup{rows = ") +
        c[0] + ", columns = " + c[1] + "}");
    auto* grid = Global<AnimatedGridComponent>("g");
    ASSERT_NE(grid, nullptr);
    EXPECT_GE(grid->rows(), 1) << c[0] << " x " << c[1];
    EXPECT_GE(grid->columns(), 1) << c[0] << " x " << c[1];
    // The product is formed in long long so the check cannot overflow itself; each side has cells
    // + 1 vertices.
    EXPECT_LE(static_cast<long long>(grid->rows() + 1) * (grid->columns() + 1), 65535);
    // The mesh must match the counts that were kept, so no refused size ever reaches it.
    EXPECT_EQ(grid->mesh().size(),
              static_cast<size_t>((grid->rows() + 1) * (grid->columns() + 1)));
    // Rendering every case shows that whatever grid remains can still be drawn.
    RenderScene();
  }
  // Only four of the six cases log the vertex-limit text.
  EXPECT_EQ(LogCount("need more than 65535 vertices"), 4);
}

// switch_to_prerendered captures the layer between one beginRenderTarget and endRenderTarget pair,
// through the three colour-mask stages in the order checked below.
TEST_F(SceneRenderTest, APrerenderedLayerIsCapturedOnceAndDrawnAsOneImage) {
  Run(kBitmapHelper);
  Run(R"(
    s = new_scene('l')
    l = s:layer('l')
    for i = 1, 3 do bitmap(obj(l, 'o' .. i, {x = i * 20}), {sprite = 'f2'}) end
  )");
  backend().clearRecording();
  EXPECT_EQ(Eval("l:switch_to_prerendered()"), "true");
  const auto& calls = backend().calls;
  // The first call starting with beginRenderTarget, or calls.size() when none was recorded.
  size_t begin = static_cast<size_t>(std::find_if(calls.begin(), calls.end(),
                                                  [](const std::string& call) {
                                                    return call.rfind("beginRenderTarget", 0) == 0;
                                                  }) -
                                     calls.begin());
  ASSERT_LT(begin, calls.size()) << ::testing::PrintToString(calls);
  size_t alpha_only = CallIndex("colorMask 0001");
  size_t colour_only = CallIndex("colorMask 1110");
  size_t all = CallIndex("colorMask 1111");
  size_t end = CallIndex("endRenderTarget");
  EXPECT_LT(begin, alpha_only);
  EXPECT_LT(alpha_only, colour_only);
  EXPECT_LT(colour_only, all);
  EXPECT_LT(all, end);
  EXPECT_EQ(std::count_if(calls.begin() + static_cast<long>(begin),
                          calls.begin() + static_cast<long>(end),
                          [](const std::string& call) { return call.rfind("draw ", 0) == 0; }),
            2);  // the layer drawn twice, each pass one batch of three quads

  // Once captured, the layer draws as a single quad whose texture is not the sheet's; switching
  // back returns to three quads, 12 vertices.
  RenderScene();
  ASSERT_EQ(backend().draws.size(), 1u);
  EXPECT_EQ(backend().draws[0].vertices.size(), 4u);
  // Finds the sheet's native handle by name among the loaded textures; it stays 0 if none matches.
  NativeHandle sheet = 0;
  for (const Texture* texture : TextureList()) {
    if (texture->name.find("sheet") != std::string::npos) sheet = texture->native_handle;
  }
  EXPECT_NE(backend().draws[0].texture, sheet);
  Run("l:switch_to_regular()");
  RenderScene();
  ASSERT_EQ(backend().draws.size(), 1u);
  EXPECT_EQ(backend().draws[0].vertices.size(), 12u);
}

// Prerendering a whole scene makes a single 1024 x 768 render target and sets no colour mask, and
// its one quad carries the prerendered alpha: 0.5 is recorded as 0x7f.
TEST_F(SceneRenderTest, APrerenderedSceneIsAnOpaqueSnapshotWithItsOwnAlpha) {
  Run(kBitmapHelper);
  Run("s = new_scene('a', 'b') for i = 1, 2 do bitmap(obj(s:layers()[i], 'o'), {sprite = 'f3'}) "
      "end");
  backend().clearRecording();
  EXPECT_EQ(Eval("s:switch_to_prerendered()"), "true");
  EXPECT_EQ(backend().callsStartingWith("createBlankTexture 1024x768 target").size(), 1u);
  EXPECT_TRUE(backend().callsStartingWith("colorMask").empty());  // one plain pass
  Run("s:set_prerendered_alpha(0.5)");
  RenderScene();
  ASSERT_EQ(backend().draws.size(), 1u);
  ASSERT_EQ(backend().draws[0].vertices.size(), 4u);
  EXPECT_EQ(backend().draws[0].vertices[0].color >> 24, 0x7fu);
  // After remove_everything nothing is drawn, the snapshot included.
  Run("s:remove_everything()");
  RenderScene();
  EXPECT_TRUE(backend().draws.empty());
}

// With render targets failing, switch_to_prerendered returns false and the layer keeps drawing its
// sprite as an ordinary single quad.
TEST_F(SceneRenderTest, AFailedCaptureLeavesTheLayerRegular) {
  Run(kBitmapHelper);
  Run("s = new_scene('l') l = s:layer('l') bitmap(obj(l, 'o'), {sprite = 'f2'})");
  backend().fail_render_targets = true;
  EXPECT_EQ(Eval("l:switch_to_prerendered()"), "false");
  RenderScene();
  ASSERT_EQ(backend().draws.size(), 1u);
  EXPECT_EQ(backend().draws[0].vertices.size(), 4u);
}

// The box covers the wide sprite (64 x 16 around (32, 8)), so a mouse at the object's (100, 100)
// hovers it; the alpha moves by 0.5 per 0.1 s update, from 0 to 1 in two updates and back in two.
TEST_F(SceneRenderTest, MouseHighlightDrivesTheDrawAlpha) {
  Run(kBitmapHelper);
  Run(R"(
    s = new_scene('l')
    o = obj(s:layer('l'), 'o', {x = 100, y = 100})
    glow = bitmap(o, {sprite = 'wide', mouse_highlight = true})
    box(o, {w = 64, h = 16, cx = 32, cy = 8})
  )");
  RenderScene();
  EXPECT_TRUE(backend().draws.empty());  // not hovered: invisible
  SetMouse(100, 100);
  Run("s:update(0.1)");
  EXPECT_EQ(Eval("glow:alpha_abs()"), "0.5");
  Run("s:update(0.1)");
  EXPECT_EQ(Eval("glow:alpha_abs()"), "1");
  SetMouse(0, 0);
  Run("s:update(0.1) s:update(0.1)");
  EXPECT_EQ(Eval("glow:alpha_abs()"), "0");
}

// The wide sprite gives a 64 x 16 size with its hotspot (32, 8) as centre; after
// prepare_components the box spans that rectangle around the object and the circle's radius 32 is
// half of the 64 width.
TEST_F(SceneRenderTest, BitmapSizeComesFromTheSpriteAndFitsShapes) {
  Run(kBitmapHelper);
  Run(R"(
    s = new_scene('l')
    o = obj(s:layer('l'), 'o')
    b = bitmap(o, {sprite = 'wide', color = '80ff8000'})
    shape = BoxShapeComponent()
    o:attach_component(shape)
    circle = CircleShapeComponent()
    o:attach_component(circle)
    o:prepare_components()
  )");
  EXPECT_EQ(
      Eval("table.concat({b:size()}, ',') .. ';' .. table.concat({b:center_position()}, ',')"),
      "64,16;32,8");
  EXPECT_EQ(Eval("table.concat({shape:box()}, ',')"), "-32,-8,32,8");
  EXPECT_EQ(Eval("circle:radius()"), "32");
  // color() gives back only the last six hex digits of '80ff8000'.
  EXPECT_EQ(Eval("b:color()"), "ff8000");
  // Changing to plain.png without a sprite name takes the whole 32 x 32 image.
  Run("b:change_bitmap('plain.png')");
  EXPECT_EQ(Eval("table.concat({b:size()}, ',')"), "32,32");
}

// Worked example: base sits at 100 + 50 = 150, so top, 5 from base, is at 155, while lost names no
// sibling and is placed 5 from the object at 105; once base is killed and an update has run, top
// also falls back to 105.
TEST_F(SceneRenderTest, AComponentRelativeToADepartedSiblingFallsBackToItsObject) {
  Run(kBitmapHelper);
  Run(R"(
    s = new_scene('l')
    o = obj(s:layer('l'), 'o', {x = 100})
    base = bitmap(o, {id = 'base', sprite = 'f0', x = 50})
    top = bitmap(o, {id = 'top', sprite = 'f1', x = 5, relative_to = 'base'})
    lost = bitmap(o, {id = 'lost', sprite = 'f1', x = 5, relative_to = 'nobody'})
    o:prepare_components()
    s:render()
    before = top:x_abs() .. ',' .. lost:x_abs()
    base:kill()
    s:update(0.1)
    s:render()
    after = top:x_abs()
  )");
  EXPECT_EQ(Eval("before"), "155,105");
  EXPECT_EQ(Eval("after"), "105");
}

// Each case draws one sprite from fresh settings and checks only the destination factor in force
// at that draw.
TEST_F(SceneRenderTest, BlendingNamesAndCustomFactors) {
  Run(kBitmapHelper);
  struct BlendCase {
    const char* settings;
    int destination;  // the blend destination factor while drawing
  };
  // 'ADD' here and 'Additive' earlier show that blending names match regardless of case.
  const BlendCase cases[] = {
      {"blending = 'ADD'", kBlendOne},
      {"blending = 'sum '", kBlendInvSrcAlpha},     // not a name: the mode stays alpha
      {"blending_src = 'one'", kBlendInvSrcAlpha},  // needs both factors
      {"blending_src = 'one', blending_dst = 'zero'", kBlendZero},
  };
  for (const BlendCase& c : cases) {
    Run(std::string("s = new_scene('l') bitmap(obj(s:layer('l'), 'o'), {sprite = 'f0', ") +
        c.settings + "})");
    RenderScene();
    ASSERT_EQ(backend().draws.size(), 1u) << c.settings;
    EXPECT_EQ(backend().draws[0].blend_destination, c.destination) << c.settings;
  }
}

// Shape outlines need developer mode and F5 (keyboard state 116) held; the outline is untextured,
// white at alpha 0.3 (0.3 * 255 = 76.5, so 0x4c), and turns red once the mouse at (110, 110) hits
// the box after an update.
TEST_F(SceneRenderTest, ShapesShowTheirOutlinesWhileF5IsDownInDeveloperMode) {
  constexpr int kF5 = 116;
  Run(R"(
    s = new_scene('l')
    o = obj(s:layer('l'), 'o', {x = 100, y = 100})
    function o:on_mouse_over() end
    o:finalize_setup()
    box(o, {w = 40, h = 20})
  )");
  RenderScene();
  EXPECT_TRUE(backend().draws.empty());  // not in developer mode
  g_config.dev_mode = true;
  RenderScene();
  EXPECT_TRUE(backend().draws.empty());  // F5 is up
  TheInput().keyboard.states[kF5] = kKeyHeld;
  RenderScene();
  ASSERT_EQ(backend().draws.size(), 1u);
  const RenderVertex white = backend().draws[0].vertices[0];
  EXPECT_EQ(white.color, 0x4cffffffu);  // white at alpha 0.3
  EXPECT_EQ(backend().draws[0].texture, 0u);
  SetMouse(110, 110);
  Run("s:update(0.1)");
  RenderScene();
  ASSERT_EQ(backend().draws.size(), 1u);
  EXPECT_EQ(backend().draws[0].vertices[0].color, 0x4cff0000u);  // red over a hit
}

// The rectangle is the 20 x 10 mask placed with its centre (5, 2) on the object, so its left is
// 100 - 5 = 95 and its top 100 - 2 = 98; 0.7 * 255 = 178.5 gives the 0xb2 channels.
TEST_F(SceneRenderTest, MaskShapesShowTheirMaskRectanglePaleGreenWhileF5IsDown) {
  constexpr int kF5 = 116;
  WritePng(*folder_ / "mask.png", Picture(20, 10), 4);
  Run(R"(
    s = new_scene('l')
    o = obj(s:layer('l'), 'o', {x = 100, y = 100})
    m = MaskShapeComponent()
    o:attach_component(m)
    m:setup{mask = 'mask', cx = 5, cy = 2}
  )");
  g_config.dev_mode = true;
  TheInput().keyboard.states[kF5] = kKeyHeld;
  RenderScene();
  ASSERT_EQ(backend().draws.size(), 1u);
  EXPECT_EQ(backend().draws[0].texture, 0u);
  EXPECT_EQ(backend().draws[0].vertices[0].color, 0x4cb2ffb2u);  // (0.7, 1, 0.7) at alpha 0.3
  // Taking the minimum over all vertices finds the rectangle's left and top whatever the vertex
  // order.
  float left = 1e9f;
  float top = 1e9f;
  for (const RenderVertex& v : backend().draws[0].vertices) {
    RenderVertex design = RendererHarness::DesignVertex(v, BackendKind::kD3D9);
    left = std::min(left, design.x);
    top = std::min(top, design.y);
  }
  EXPECT_NEAR(left, 95, 0.01);
  EXPECT_NEAR(top, 98, 0.01);
}

// f1 lies at x 8 in the 128 x 16 sheet; the crop starts 2 in, so u is (8 + 2) / 128 plus half a
// texel, v starts at half a texel of the 16-pixel height, and the quad is 4 wide by the full 8
// high.
TEST_F(SceneRenderTest, ACropCutsTheSpriteForEveryDrawUntilDisabled) {
  Run(kBitmapHelper);
  Run("s = new_scene('l') b = bitmap(obj(s:layer('l'), 'o', {x = 100, y = 100}), {sprite = 'f1'})");
  Run("b:set_crop(2, -5, 4, 0)");  // a negative y counts as 0; size 0 keeps the rest
  // Two frames show the crop stays in force until disable_crop.
  for (int frame = 0; frame < 2; ++frame) {
    RenderScene();
    ASSERT_EQ(backend().draws.size(), 1u);
    RenderVertex top_left =
        RendererHarness::DesignVertex(backend().draws[0].vertices[0], BackendKind::kD3D9);
    RenderVertex bottom_right =
        RendererHarness::DesignVertex(backend().draws[0].vertices[2], BackendKind::kD3D9);
    EXPECT_FLOAT_EQ(bottom_right.x - top_left.x, 4);
    EXPECT_FLOAT_EQ(bottom_right.y - top_left.y, 8);
    EXPECT_FLOAT_EQ(top_left.u, 10.0f / 128 + 0.5f / 128);
    EXPECT_FLOAT_EQ(top_left.v, 0.5f / 16);
  }
  Run("b:disable_crop()");
  RenderScene();
  ASSERT_EQ(backend().draws.size(), 1u);
  RenderVertex top_left =
      RendererHarness::DesignVertex(backend().draws[0].vertices[0], BackendKind::kD3D9);
  RenderVertex bottom_right =
      RendererHarness::DesignVertex(backend().draws[0].vertices[2], BackendKind::kD3D9);
  EXPECT_FLOAT_EQ(bottom_right.x - top_left.x, 8);
}

TEST_F(SceneRenderTest, ABitmapDrawsItsCurrentSpriteFrameAfterFrame) {
  Run(kBitmapHelper);
  Run("s = new_scene('l') b = bitmap(obj(s:layer('l'), 'o', {x = 100, y = 100}), {sprite = 'f1'})");
  struct Drawn {
    float width;
    float u;
  };
  // Uses EXPECT rather than ASSERT because the lambda returns a value; an empty draw list yields
  // zeros so the later checks fail instead of reading past the end.
  auto draw = [&] {
    RenderScene();
    EXPECT_EQ(backend().draws.size(), 1u);
    if (backend().draws.empty()) return Drawn{0, 0};
    const RecordedDraw& quad = backend().draws[0];
    RenderVertex top_left = RendererHarness::DesignVertex(quad.vertices[0], BackendKind::kD3D9);
    RenderVertex top_right = RendererHarness::DesignVertex(quad.vertices[1], BackendKind::kD3D9);
    return Drawn{top_right.x - top_left.x, top_left.u};
  };
  // Every u carries half a texel, 0.5 over the texture width.
  const float half_texel = 0.5f / 128;
  for (int frame = 0; frame < 2; ++frame) EXPECT_FLOAT_EQ(draw().u, 8.0f / 128 + half_texel);
  // The same file with another sprite: only the sprite changes.
  Run("b:change_bitmap('sheet.png', 'f3')");
  // f3 lies at x 24 in the sheet.
  EXPECT_FLOAT_EQ(draw().u, 24.0f / 128 + half_texel);
  // A one-shot crop (gfx_crop_sprite) cuts the next sprite drawn, once.
  SetSpriteCrop(2, 0, 4, 0);
  Drawn cropped = draw();
  EXPECT_FLOAT_EQ(cropped.width, 4);
  EXPECT_FLOAT_EQ(cropped.u, 26.0f / 128 + half_texel);
  Drawn whole = draw();
  EXPECT_FLOAT_EQ(whole.width, 8);
  EXPECT_FLOAT_EQ(whole.u, 24.0f / 128 + half_texel);
  // A texture whose allocated size changed (its device side was made again) is read anew.
  BitmapComponent* component = Global<BitmapComponent>("b");
  ASSERT_NE(component, nullptr);
  auto* texture = const_cast<Texture*>(component->texture());
  ASSERT_NE(texture, nullptr);
  // With the allocated width set to 256 the next draw divides by 256, so u is worked out from the
  // texture at each draw rather than kept from an earlier one.
  texture->texture_width = 256;
  EXPECT_FLOAT_EQ(draw().u, 24.0f / 256 + 0.5f / 256);
  // Restored before switching images so later draws use the real width again.
  texture->texture_width = 128;
  Run("b:change_bitmap('plain.png')");
  Drawn plain = draw();
  // plain.png is 32 wide: the full width, with u at half of its texel.
  EXPECT_FLOAT_EQ(plain.width, 32);
  EXPECT_FLOAT_EQ(plain.u, 0.5f / 32);
}

// Objects o1 to o3 sit at x 104, 204, 304 with z 4, 3, 2, so a sort reverses them.
TEST_F(SceneRenderTest, SortsAndRemovalsMadeWhileRenderingSettleWhenTheRenderEnds) {
  Run(kBitmapHelper);
  Run(R"(
    s = new_scene('l')
    l = s:layer('l')
    for i = 1, 3 do
      local o = obj(l, 'o' .. i, {x = 100 * i + 4, z = 5 - i})
      bitmap(o, {sprite = 'f0'})
      function o:on_destroy() ev('destroy', self:id()) end
      o:finalize_setup()
    end
    o1 = l:object('o1')
    function o1:on_render() l:sort() end
    o1:finalize_setup()
  )");
  RenderScene();
  ASSERT_EQ(backend().draws.size(), 1u);
  // The sort requested from o1's on_render during this walk left that walk's order unchanged.
  EXPECT_EQ(QuadLefts(backend().draws[0]), (std::vector<int>{100, 200, 300}));
  // The sort postponed during the walk ran when it ended.
  Run("function o1:on_render() end o1:finalize_setup()");
  RenderScene();
  ASSERT_EQ(backend().draws.size(), 1u);
  EXPECT_EQ(QuadLefts(backend().draws[0]), (std::vector<int>{300, 200, 100}));
  // Objects removed during the walk are skipped, and deleted as soon as it ends.
  Run("o3 = l:object('o3') function o3:on_render() l:remove_all_objects() end o3:finalize_setup()");
  // Nothing is removed or destroyed before the render runs.
  EXPECT_EQ(Events(), "");
  RenderScene();
  ASSERT_EQ(backend().draws.size(), 1u);
  EXPECT_EQ(QuadLefts(backend().draws[0]), (std::vector<int>{300}));
  EXPECT_EQ(Events(), "destroy:o3 destroy:o2 destroy:o1");
  EXPECT_EQ(Eval("#l:objects()"), "0");
}

// A setup with a sprite but no bitmap is refused with a fatal error.
TEST_F(SceneRenderTest, ABitmapWithoutTextureIsFatal) {
  Run("s = new_scene('l') o = obj(s:layer('l'), 'o') b = BitmapComponent() o:attach_component(b)");
  EXPECT_THROW(Run("b:setup{sprite = 'f1'}"), ErrorException);
  EXPECT_EQ(LogCount("BitmapComponent is missing texture definition"), 1);
}

// s:render() queues the quad without flushing, then the scene is dropped and collected; the
// recorded draw must come before the plain texture is deleted and must use its handle.
TEST_F(SceneRenderTest, ACollectedSceneKeepsTheTexturesItsQueuedQuadsUse) {
  Run(kBitmapHelper);
  Run("s = new_scene('l') bitmap(obj(s:layer('l'), 'o'), {bitmap = 'plain.png'})");
  NativeHandle plain = 0;
  for (const Texture* texture : TextureList()) {
    if (texture->name.find("plain") != std::string::npos) plain = texture->native_handle;
  }
  ASSERT_NE(plain, 0u);
  backend().clearRecording();
  Run("s:render() s = nil collectgarbage() collectgarbage()");  // quads queued, not drawn
  // The scene was destroyed exactly once during the collection.
  EXPECT_EQ(LogCount("Scene destructor"), 1);
  // The queued quad is drawn with the texture before the texture goes.
  size_t draw = CallIndex("draw 4 6");
  size_t gone = CallIndex("deleteTexture " + std::to_string(plain));
  ASSERT_LT(draw, backend().calls.size());
  ASSERT_LT(gone, backend().calls.size());
  EXPECT_LT(draw, gone);
  EXPECT_EQ(backend().draws[0].texture, plain);
}

// MakeAnimation builds a fresh scene, object and AnimatedBitmapComponent named anim on each call
// and returns it, or null if the global is not one; Frame reads the current frame's sprite name,
// or 'none'.
class AnimationTest : public SceneRenderTest {
 protected:
  // An animated bitmap 'anim' with the given definitions (a Lua table body).
  AnimatedBitmapComponent* MakeAnimation(const std::string& definitions) {
    Run("s = new_scene('l') o = obj(s:layer('l'), 'o') anim = AnimatedBitmapComponent() "
        "o:attach_component(anim) anim:setup{" +
        definitions + "}");
    return Global<AnimatedBitmapComponent>("anim");
  }
  std::string Frame(AnimatedBitmapComponent* anim) {
    return anim->frame() ? anim->frame()->sprite : "none";
  }
};

TEST_F(AnimationTest, PlaysFramesByTimeThenTheQueue) {
  AnimatedBitmapComponent* anim = MakeAnimation(
      "run = 'fps=8 bitmap=sheet.png f0 f1 f2 f3 f4 f5 f6 f7 f8 f9', "
      "rest = 'bitmap=sheet.png wide', idle = 'bitmap=sheet.png f5'");
  // All three definitions use sheet.png, which is loaded once.
  EXPECT_EQ(anim->loadedBitmaps(), 1u);
  EXPECT_EQ(Frame(anim), "f5");
  EXPECT_EQ(Eval("table.concat({anim:size()}, ',')"), "8,8");  // from idle
  Run("anim:play_animation('run') anim:queue_animation('rest', true)");
  // Steps that are exact in binary: frame 9 shows from 9/8 s, the end is at 10/8 s.
  Run("for i = 1, 8 do s:update(0.125) end");
  EXPECT_EQ(Frame(anim), "f8");
  // At 10/8 s, exactly the end, f9 is still shown.
  Run("s:update(0.125) s:update(0.125)");
  EXPECT_EQ(Frame(anim), "f9");
  Run("s:update(0.125)");  // passes the end: the queued animation starts at its first frame
  EXPECT_EQ(Frame(anim), "wide");
  // Starting the queued animation took it off the queue.
  EXPECT_EQ(Eval("anim:queue_size()"), "0");
  Run("anim:stop_animation() s:update(0.1)");
  EXPECT_EQ(Eval("anim:is_animating()"), "false");
  EXPECT_EQ(Frame(anim), "wide");  // the last frame stays drawn
}

// Ten steps of 1/8 s reach the end at 10/8 s; the turn takes time back to 9/8 s so f9 shows twice,
// eight more steps reach 0 with f0 still animating, and one more step ends it.
TEST_F(AnimationTest, PingTurnsBackAndEndsAtTheStart) {
  AnimatedBitmapComponent* anim =
      MakeAnimation("idle = 'fps=8 ping bitmap=sheet.png f0 f1 f2 f3 f4 f5 f6 f7 f8 f9'");
  Run("anim:play_animation('idle') for i = 1, 10 do s:update(0.125) end");
  EXPECT_EQ(Frame(anim), "f9");
  Run("s:update(0.125)");  // turns: time becomes the previous time minus one frame (9/8 s)
  EXPECT_EQ(Frame(anim), "f9");
  Run("s:update(0.125)");
  EXPECT_EQ(Frame(anim), "f8");
  Run("for i = 1, 8 do s:update(0.125) end");  // back at 0
  EXPECT_EQ(Frame(anim), "f0");
  EXPECT_EQ(Eval("anim:is_animating()"), "true");
  Run("s:update(0.125)");
  EXPECT_EQ(Eval("anim:is_animating()"), "false");
}

// fps 0, -4, nan and inf each become 15, with one log line per animation; the single-frame
// animation then keeps showing f0 through 2.5 s of updates.
TEST_F(AnimationTest, FrameRatesThatCannotPlayAreReplaced) {
  AnimatedBitmapComponent* anim = MakeAnimation(
      "a = 'fps=0 bitmap=sheet.png f0', b = 'fps=-4 bitmap=sheet.png f0', "
      "c = 'fps=nan bitmap=sheet.png f0', d = 'fps=inf bitmap=sheet.png f0'");
  ASSERT_EQ(anim->animations().size(), 4u);
  for (const Animation& animation : anim->animations()) {
    EXPECT_EQ(animation.fps, 15) << animation.name;
  }
  EXPECT_EQ(LogCount("is used"), 4);
  Run("anim:play_animation('a', true) for i = 1, 5 do s:update(0.5) end");
  EXPECT_EQ(Frame(anim), "f0");
}

// Frame names before any bitmap= entry are fatal, and the log quotes the animation's name and its
// definition.
TEST_F(AnimationTest, AFrameBeforeAnyBitmapIsFatal) {
  EXPECT_THROW(MakeAnimation("walk = 'w1 w2'"), ErrorException);
  EXPECT_EQ(LogCount("AnimatedBitmap - missing bitmap info for 'walk' (w1 w2)"), 1);
}

}  // namespace
}  // namespace quib::test
