// Small scenes with exact expected pixels, run under every speed mode of the device.
#include <gtest/gtest.h>

#include <random>

#include "device_scene.h"
#include "render/cpu_device/cpu_pixel.h"

namespace quib::cpu::testing {
namespace {

class DeviceScene : public ::testing::TestWithParam<DeviceMode> {
 protected:
  std::unique_ptr<Device> open(int w, int h, Format f = Format::kA8R8G8B8, bool depth = false) {
    auto d = OpenDevice(w, h, f, depth, &GetParam());
    EXPECT_NE(d, nullptr);
    return d;
  }
};

// Pixel columns of row 0 that a quad covers, as a string of '#' and '.'.
std::string Coverage(Device& d, int width) {
  std::string s;
  for (int x = 0; x < width; ++x) s += d.backBuffer().pixel(x, 0) != 0 ? '#' : '.';
  return s;
}

TEST_P(DeviceScene, PixelCentresLieOnIntegerCoordinates) {
  struct Case {
    float x0, x1;
    const char* covered;
  } cases[] = {
      {0, 2, "##......"},       // left edge on a centre: in; right edge on a centre: out
      {0.5f, 2.5f, ".##....."},
      {-0.5f, 1.5f, "##......"},
      {1.25f, 1.75f, "........"},  // no centre inside
      {1, 1.0039f, ".#......"},     // one subpixel wide: the centre on its left edge is in
      {3, 8, "...#####"},
      {-10, 100, "########"},
  };
  for (const Case& c : cases) {
    auto d = open(8, 1);
    d->clear(kClearTarget, 0, 1, 0);
    DrawQuad(*d, {c.x0, -1, c.x1, 2}, 0xFFFFFFFFu);
    EXPECT_EQ(Coverage(*d, 8), c.covered) << c.x0 << ".." << c.x1;
  }
}

// A jittered mesh over the whole target, drawn with additive blending: every pixel must be
// drawn exactly once, so shared edges neither double nor drop a pixel.
TEST_P(DeviceScene, SharedEdgesDrawEveryPixelExactlyOnce) {
  const int kSize = 24;
  for (unsigned seed = 1; seed <= 6; ++seed) {
    auto d = open(kSize, kSize);
    d->clear(kClearTarget, 0, 1, 0);
    SetBlend(*d, kBlendOne, kBlendOne);
    std::mt19937 rng(seed);
    // Odd seeds snap the jitter to half pixels so that many centres lie exactly on edges.
    std::uniform_int_distribution<int> jitter(-1, 1);
    const int kGrid = 7;
    std::vector<Vertex> v;
    for (int j = 0; j <= kGrid; ++j) {
      for (int i = 0; i <= kGrid; ++i) {
        float x = -2.0f + i * (kSize + 4.0f) / kGrid, y = -2.0f + j * (kSize + 4.0f) / kGrid;
        if (i > 0 && i < kGrid && j > 0 && j < kGrid) {
          float step = seed % 2 ? 0.5f : 0.37f;
          x = float(int(x)) + jitter(rng) * step;
          y = float(int(y)) + jitter(rng) * step;
        }
        v.push_back({x, y, 0, 0x01010101u, 0, 0});
      }
    }
    std::vector<uint16_t> idx;
    for (int j = 0; j < kGrid; ++j) {
      for (int i = 0; i < kGrid; ++i) {
        uint16_t a = uint16_t(j * (kGrid + 1) + i), b = uint16_t(a + 1), c = uint16_t(a + kGrid + 1),
                 e = uint16_t(c + 1);
        // Alternate the diagonal and the winding.
        if ((i + j) % 2) {
          idx.insert(idx.end(), {a, b, e, a, e, c});
        } else {
          idx.insert(idx.end(), {a, c, b, b, c, e});
        }
      }
    }
    ASSERT_EQ(DrawTriangles(*d, v, idx), Result::kOk);
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        ASSERT_EQ(d->backBuffer().pixel(x, y), 0x01010101u) << "seed " << seed << " at " << x << "," << y;
      }
    }
  }
}

TEST_P(DeviceScene, BlendFactorsAndOperations) {
  const uint32_t kSource = 0x40C08020u, kBackground = 0x80402010u;
  struct Case {
    uint32_t src, dest, op, expected;
  } cases[] = {
      {1, 2, 1, 0x80402010u},  {2, 2, 1, 0xC0FFA030u},  {3, 2, 1, 0x90D16014u},  {4, 2, 1, 0xB06F602Cu},
      {5, 2, 1, 0x90704018u},  {6, 2, 1, 0xB0D08028u},  {7, 2, 1, 0xA0A06020u},  {8, 2, 1, 0xA0A06020u},
      {9, 2, 1, 0xA0703012u},  {10, 2, 1, 0xA0D0902Eu}, {2, 1, 1, 0x40C08020u},  {2, 3, 1, 0x60F09022u},
      {2, 4, 1, 0xA0D0902Eu},  {2, 5, 1, 0x60D08824u},  {2, 6, 1, 0xA0F0982Cu},  {2, 7, 1, 0x80E09028u},
      {2, 8, 1, 0x80E09028u},  {2, 9, 1, 0x80D08421u},  {2, 10, 1, 0x80F09C2Fu}, {5, 6, 1, 0x70603814u},
      {2, 2, 2, 0x00806010u},  {2, 2, 3, 0x40000000u},  {5, 6, 2, 0x00000800u},  {5, 2, 3, 0x70100008u},
      {2, 2, 4, 0x40402010u},  {2, 2, 5, 0x80C08020u},
  };
  for (const Case& c : cases) {
    auto d = open(4, 2);
    d->clear(kClearTarget, kBackground, 1, 0);
    SetBlend(*d, c.src, c.dest, c.op);
    DrawQuad(*d, {0, 0, 4, 2}, kSource);
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(d->backBuffer().pixel(x, 1), c.expected) << "src " << c.src << " dest " << c.dest << " op " << c.op;
    }
  }
}

TEST_P(DeviceScene, BlendingOffCopiesAndWriteMaskKeepsChannels) {
  struct Case {
    bool blend;
    uint32_t mask;
    uint32_t expected;
  } cases[] = {
      {false, kWriteAll, 0x40C08020u},
      {false, kWriteRed | kWriteAlpha, 0x40C02010u},
      {false, kWriteGreen | kWriteBlue, 0x80408020u},
      {true, kWriteRed, 0x80602010u},  // alpha blend, red written only
      {false, 0, 0x80402010u},
  };
  for (const Case& c : cases) {
    auto d = open(4, 1);
    d->clear(kClearTarget, 0x80402010u, 1, 0);
    if (c.blend) SetBlend(*d, kBlendSrcAlpha, kBlendInvSrcAlpha);
    d->setRenderState(RenderState::kColorWriteEnable, c.mask);
    DrawQuad(*d, {0, 0, 4, 1}, 0x40C08020u);
    EXPECT_EQ(d->backBuffer().pixel(2, 0), c.expected) << c.mask;
  }
}

TEST_P(DeviceScene, AlphaTestComparesWithTheEightBitReference) {
  const char* expected[] = {"...", "#..", ".#.", "##.", "..#", "#.#", ".##", "###"};  // 1..8
  for (uint32_t func = kCmpNever; func <= kCmpAlways; ++func) {
    auto d = open(3, 1);
    d->clear(kClearTarget, 0, 1, 0);
    d->setRenderState(RenderState::kAlphaTestEnable, 1);
    d->setRenderState(RenderState::kAlphaFunc, func);
    d->setRenderState(RenderState::kAlphaRef, 0x80);
    uint32_t alphas[3] = {0x7F, 0x80, 0x81};
    for (int x = 0; x < 3; ++x) DrawQuad(*d, {float(x), 0, float(x + 1), 1}, (alphas[x] << 24) | 0xFFFFFFu);
    EXPECT_EQ(Coverage(*d, 3), expected[func - 1]) << "function " << func;
  }
}

// Texture 4x1 (A, B, C, D) across 12 pixels: texel index of pixel x is x - 4.
TEST_P(DeviceScene, AddressModes) {
  const uint32_t A = 0xFF110000u, B = 0xFF002200u, C = 0xFF000033u, D = 0xFF444444u;
  struct Case {
    uint32_t mode;
    std::vector<uint32_t> expected;
  } cases[] = {
      {kAddressWrap, {A, B, C, D, A, B, C, D, A, B, C, D}},
      {kAddressMirror, {D, C, B, A, A, B, C, D, D, C, B, A}},
      {kAddressClamp, {A, A, A, A, A, B, C, D, D, D, D, D}},
      {kAddressBorder, {0, 0, 0, 0, A, B, C, D, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    auto d = open(12, 1);
    auto tex = MakeTexture(*d, 4, 1, Format::kA8R8G8B8, {A, B, C, D});
    d->setTexture(0, tex);
    d->setSamplerState(0, SamplerState::kAddressU, c.mode);
    d->setSamplerState(0, SamplerState::kAddressV, c.mode);
    d->clear(kClearTarget, 0xDEADBEEFu, 1, 0);
    // u at pixel centre x is (x - 4 + 0.5) / 4.
    DrawQuad(*d, {0, 0, 12, 1, -1.0f + 0.125f, 0.5f, 2.0f + 0.125f, 0.5f}, 0xFFFFFFFFu);
    for (int x = 0; x < 12; ++x) EXPECT_EQ(d->backBuffer().pixel(x, 0), c.expected[x]) << "mode " << c.mode << " x " << x;
  }
}

TEST_P(DeviceScene, SixteenBitFormatsWidenByBitReplicationAndX8SamplesOpaque) {
  struct Case {
    Format format;
    std::vector<uint16_t> texels;
    std::vector<uint32_t> expected;
  } cases[] = {
      {Format::kA4R4G4B4, {0xF8A5, 0x1234, 0x0000}, {0xFF88AA55u, 0x11223344u, 0x00000000u}},
      {Format::kR5G6B5, {0xF81F, 0x07E0, 0x8410}, {0xFFFF00FFu, 0xFF00FF00u, 0xFF848284u}},
  };
  for (const Case& c : cases) {
    auto d = open(3, 1);
    d->setTexture(0, MakeTexture16(*d, 3, 1, c.format, c.texels));
    DrawQuad(*d, {0, 0, 3, 1, 0.5f / 3, 0.5f, 1 + 0.5f / 3, 0.5f}, 0xFFFFFFFFu);
    for (int x = 0; x < 3; ++x) EXPECT_EQ(d->backBuffer().pixel(x, 0), c.expected[x]) << FormatName(c.format) << x;
  }
  // X8R8G8B8 ignores the stored alpha byte: alpha blending shows the texel fully opaque.
  auto d = open(2, 1);
  d->clear(kClearTarget, 0xFF0000FFu, 1, 0);
  auto tex = MakeTexture(*d, 2, 1, Format::kA8R8G8B8, {0x00123456u, 0x00ABCDEFu});
  std::shared_ptr<Texture> x8;
  d->createTexture(2, 1, Format::kX8R8G8B8, Usage::kNone, Pool::kManaged, x8);
  LockedRect src, dst;
  tex->lockRect(nullptr, src);
  x8->lockRect(nullptr, dst);
  std::copy(src.bits, src.bits + 8, dst.bits);
  x8->unlockRect();
  tex->unlockRect();
  d->setTexture(0, x8);
  SetBlend(*d, kBlendSrcAlpha, kBlendInvSrcAlpha);
  DrawQuad(*d, {0, 0, 2, 1, 0.25f, 0.5f, 1.25f, 0.5f}, 0xFFFFFFFFu);
  EXPECT_EQ(d->backBuffer().pixel(0, 0), 0xFF123456u);
  EXPECT_EQ(d->backBuffer().pixel(1, 0), 0xFFABCDEFu);
}

TEST_P(DeviceScene, ModulateAndBilinearWeights) {
  auto d = open(4, 1);
  auto tex = MakeTexture(*d, 2, 1, Format::kA8R8G8B8, {0xFF000000u, 0xFFFFFFFFu});
  d->setTexture(0, tex);
  d->setSamplerState(0, SamplerState::kAddressU, kAddressClamp);
  // Texel coordinate 0.5 and 0.25 between the two texels (u = (t + 0.5) / 2).
  DrawQuad(*d, {0, 0, 1, 1, 0.5f, 0.5f, 0.5f, 0.5f}, 0xFFFFFFFFu);
  DrawQuad(*d, {1, 0, 2, 1, 0.375f, 0.5f, 0.375f, 0.5f}, 0xFFFFFFFFu);
  // Modulated by the diffuse colour.
  auto grey = MakeTexture(*d, 1, 1, Format::kA8R8G8B8, {0xFF808080u});
  d->setTexture(0, grey);
  DrawQuad(*d, {2, 0, 3, 1}, 0x80FF4000u);
  // No texture: the diffuse colour.
  d->setTexture(0, nullptr);
  DrawQuad(*d, {3, 0, 4, 1}, 0x12345678u);
  EXPECT_EQ(d->backBuffer().pixel(0, 0), 0xFF808080u);
  EXPECT_EQ(d->backBuffer().pixel(1, 0), 0xFF404040u);
  EXPECT_EQ(d->backBuffer().pixel(2, 0), 0x80802000u);
  EXPECT_EQ(d->backBuffer().pixel(3, 0), 0x12345678u);
}

TEST_P(DeviceScene, DepthLessOrEqualAlwaysAndWrites) {
  struct Case {
    uint32_t func;
    bool write_first;
    uint32_t expected;
  } cases[] = {
      {kCmpLessEqual, true, 0xFFFF0000u},  // far quad hidden
      {kCmpAlways, true, 0xFF0000FFu},     // far quad drawn anyway
      {kCmpLessEqual, false, 0xFF0000FFu}, // near quad left no depth
  };
  for (const Case& c : cases) {
    auto d = open(4, 4, Format::kA8R8G8B8, true);
    d->clear(kClearTarget | kClearZBuffer, 0, 1.0f, 0);
    d->setRenderState(RenderState::kZEnable, 1);
    d->setRenderState(RenderState::kZFunc, kCmpLessEqual);
    d->setRenderState(RenderState::kZWriteEnable, c.write_first ? 1 : 0);
    DrawQuad(*d, {0, 0, 4, 4, 0, 0, 1, 1, 0.25f}, 0xFFFF0000u);
    d->setRenderState(RenderState::kZWriteEnable, 1);
    d->setRenderState(RenderState::kZFunc, c.func);
    DrawQuad(*d, {1, 1, 3, 3, 0, 0, 1, 1, 0.5f}, 0xFF0000FFu);
    EXPECT_EQ(d->backBuffer().pixel(2, 2), c.expected) << c.func;
    EXPECT_EQ(d->backBuffer().pixel(0, 0), 0xFFFF0000u);
  }
  // Equal depth passes less-or-equal.
  auto d = open(2, 2, Format::kA8R8G8B8, true);
  d->clear(kClearTarget | kClearZBuffer, 0, 1.0f, 0);
  d->setRenderState(RenderState::kZEnable, 1);
  DrawQuad(*d, {0, 0, 2, 2, 0, 0, 1, 1, 0.5f}, 0xFFFF0000u);
  DrawQuad(*d, {0, 0, 2, 2, 0, 0, 1, 1, 0.5f}, 0xFF00FF00u);
  EXPECT_EQ(d->backBuffer().pixel(1, 1), 0xFF00FF00u);
}

TEST_P(DeviceScene, CullingByScreenWinding) {
  struct Case {
    uint32_t cull;
    bool clockwise;
    bool drawn;
  } cases[] = {
      {kCullNone, true, true},          {kCullNone, false, true},
      {kCullClockwise, true, false},    {kCullClockwise, false, true},
      {kCullCounterClockwise, true, true}, {kCullCounterClockwise, false, false},
  };
  for (const Case& c : cases) {
    auto d = open(4, 4);
    d->clear(kClearTarget, 0, 1, 0);
    d->setRenderState(RenderState::kCullMode, c.cull);
    // Top-left, top-right, bottom-right runs clockwise on screen (y grows downwards).
    QuadCorners q = c.clockwise ? QuadCorners{0, 0, 4, 4} : QuadCorners{4, 0, 0, 4};
    DrawQuad(*d, q, 0xFFFFFFFFu);
    EXPECT_EQ(d->backBuffer().pixel(1, 2) != 0, c.drawn) << c.cull << " " << c.clockwise;
  }
}

TEST_P(DeviceScene, RenderTargetIsSampledBackTheRightWayUp) {
  auto d = open(4, 4);
  std::shared_ptr<Texture> rt;
  ASSERT_EQ(d->createTexture(4, 4, Format::kA8R8G8B8, Usage::kRenderTarget, Pool::kDefault, rt), Result::kOk);
  std::unique_ptr<RenderToSurface> rts;
  ASSERT_EQ(d->createRenderToSurface(4, 4, Format::kA8R8G8B8, false, rts), Result::kOk);
  ASSERT_EQ(rts->beginScene(rt), Result::kOk);
  d->clear(kClearTarget, 0x8000FF00u, 1, 0);
  DrawQuad(*d, {0, 0, 2, 1}, 0xFFFF0000u);
  ASSERT_EQ(rts->endScene(), Result::kOk);
  d->clear(kClearTarget, 0, 1, 0);
  d->setTexture(0, rt);
  DrawQuad(*d, {0, 0, 4, 4, 0.125f, 0.125f, 1.125f, 1.125f}, 0xFFFFFFFFu);
  EXPECT_EQ(d->backBuffer().pixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(d->backBuffer().pixel(1, 0), 0xFFFF0000u);
  EXPECT_EQ(d->backBuffer().pixel(2, 0), 0x8000FF00u);
  EXPECT_EQ(d->backBuffer().pixel(0, 1), 0x8000FF00u);
  EXPECT_EQ(d->backBuffer().pixel(3, 3), 0x8000FF00u);
  EXPECT_EQ(rt->surface().pixel(0, 0), 0xFFFF0000u);
}

// Left edge at w = 1, right edge at w = 3: the centre pixel sees u = 0.25, not 0.5.
TEST_P(DeviceScene, TextureCoordinatesArePerspectiveCorrect) {
  auto d = open(16, 1);
  Matrix m{};
  m.m[0][0] = 2.0f / 16;
  m.m[2][0] = -1.0f;
  m.m[1][1] = -2.0f;
  m.m[2][1] = 1.0f;
  m.m[2][3] = 1.0f;
  d->setTransform(TransformKind::kProjection, m);
  std::vector<uint32_t> texels;
  for (uint32_t i = 0; i < 8; ++i) texels.push_back(0xFF000000u | i);
  d->setTexture(0, MakeTexture(*d, 8, 1, Format::kA8R8G8B8, texels));
  d->setSamplerState(0, SamplerState::kMagFilter, kFilterPoint);
  d->setSamplerState(0, SamplerState::kAddressU, kAddressClamp);
  // x is given premultiplied by w.
  std::vector<Vertex> v = {{0, 0, 1, 0xFFFFFFFFu, 0, 0.5f},
                           {16 * 3, 0, 3, 0xFFFFFFFFu, 1, 0.5f},
                           {16 * 3, 3, 3, 0xFFFFFFFFu, 1, 0.5f},
                           {0, 1, 1, 0xFFFFFFFFu, 0, 0.5f}};
  ASSERT_EQ(DrawTriangles(*d, v, {0, 1, 2, 0, 2, 3}), Result::kOk);
  EXPECT_EQ(d->backBuffer().pixel(0, 0), 0xFF000000u);
  EXPECT_EQ(d->backBuffer().pixel(8, 0), 0xFF000002u);
  EXPECT_EQ(d->backBuffer().pixel(15, 0), 0xFF000006u);  // u = 5/6: texel 6.17
}

// The renderer's perspective: w = 200 - z, so z above 199 crosses the near plane.
TEST_P(DeviceScene, NearPlaneClipsWhatLiesBehindTheEye) {
  auto d = open(8, 8);
  Matrix m{};
  // x, y around the centre; w = z; clip z = z - 1 (near plane at w = 1).
  m.m[0][0] = 2.0f / 8;
  m.m[1][1] = -2.0f / 8;
  m.m[2][2] = 1.0f;
  m.m[3][2] = -1.0f;
  m.m[2][3] = 1.0f;
  d->setTransform(TransformKind::kProjection, m);
  d->clear(kClearTarget, 0, 1, 0);
  // Wholly behind the near plane: nothing.
  DrawTriangles(*d, {{-4, -4, 0.5f, 0xFFFFFFFFu, 0, 0}, {4, -4, 0.5f, 0xFFFFFFFFu, 0, 0}, {4, 4, 0.5f, 0xFFFFFFFFu, 0, 0}},
                {0, 1, 2});
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) ASSERT_EQ(d->backBuffer().pixel(x, y), 0u);
  }
  // A quad leaning through the near plane: its front part covers the right half (x >= 0
  // in front, w from 1 to 2), the part behind the eye draws nothing on the left.
  std::vector<Vertex> v = {{0, -8, 1, 0xFFFFFFFFu, 0, 0},
                           {8, -8, 2, 0xFFFFFFFFu, 0, 0},
                           {8, 8, 2, 0xFFFFFFFFu, 0, 0},
                           {0, 8, 1, 0xFFFFFFFFu, 0, 0},
                           {-8, -8, 0.25f, 0xFF0000FFu, 0, 0},
                           {-8, 8, 0.25f, 0xFF0000FFu, 0, 0}};
  ASSERT_EQ(DrawTriangles(*d, v, {0, 1, 2, 0, 2, 3, 4, 0, 3, 4, 3, 5}), Result::kOk);
  EXPECT_EQ(d->backBuffer().pixel(6, 4), 0xFFFFFFFFu);
  EXPECT_EQ(d->backBuffer().pixel(4, 4), 0xFFFFFFFFu);
  EXPECT_EQ(d->backBuffer().pixel(1, 4), 0u);
}

// Draws may be queued (two threads); a texture written afterwards must not reach them.
TEST_P(DeviceScene, TextureWrittenAfterADrawDoesNotChangeThatDraw) {
  auto d = open(4, 1);
  auto tex = MakeTexture(*d, 1, 1, Format::kA8R8G8B8, {0xFF112233u});
  d->setTexture(0, tex);
  DrawQuad(*d, {0, 0, 2, 1}, 0xFFFFFFFFu);
  LockedRect locked;
  ASSERT_EQ(tex->lockRect(nullptr, locked), Result::kOk);
  StorePixel(locked.bits, Format::kA8R8G8B8, 0xFF445566u);
  tex->unlockRect();
  DrawQuad(*d, {2, 0, 4, 1}, 0xFFFFFFFFu);
  EXPECT_EQ(d->backBuffer().pixel(1, 0), 0xFF112233u);
  EXPECT_EQ(d->backBuffer().pixel(2, 0), 0xFF445566u);
}

TEST_P(DeviceScene, SixteenBitBackBufferKeepsHighBits) {
  auto d = open(2, 1, Format::kR5G6B5);
  d->clear(kClearTarget, 0xFF000000u, 1, 0);
  DrawQuad(*d, {0, 0, 2, 1}, 0xFF8A4C27u);
  // 0x8A >> 3 = 17 -> 0x8C; 0x4C >> 2 = 19 -> 0x4D; 0x27 >> 3 = 4 -> 0x21.
  EXPECT_EQ(d->backBuffer().pixel(0, 0), 0xFF8C4D21u);
}

INSTANTIATE_TEST_SUITE_P(Modes, DeviceScene, ::testing::ValuesIn(AllModes()),
                         [](const ::testing::TestParamInfo<DeviceMode>& mode_info) { return std::string(mode_info.param.name); });

}  // namespace
}  // namespace quib::cpu::testing
