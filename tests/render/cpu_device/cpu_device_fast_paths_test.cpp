// The fast paths (rectangles, affine stepping, texel-exact copies, opaque copies), the SIMD
// loops and the two-thread split must give exactly the bits of the per-pixel reference path.
// Random scenes of many quads are drawn under every mode and compared pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <random>
#include <thread>

#include "device_scene.h"

namespace quib::cpu::testing {
namespace {

constexpr int kWidth = 96, kHeight = 72;

struct RandomScene {
  explicit RandomScene(unsigned seed) : rng(seed) {}
  std::mt19937 rng;
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
  float range(float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); }
  uint32_t word() { return rng(); }
};

// Draws the scene of `seed` on a device in the given mode and returns its back buffer.
std::vector<uint32_t> Render(unsigned seed, const DeviceMode& mode) {
  auto d = OpenDevice(kWidth, kHeight, Format::kA8R8G8B8, true, &mode);
  RandomScene r(seed);
  d->clear(kClearTarget | kClearZBuffer, r.word(), 1.0f, 0);

  // Textures of every format; power-of-two and odd sizes.
  std::vector<std::shared_ptr<Texture>> textures;
  const Format formats[] = {Format::kA8R8G8B8, Format::kX8R8G8B8, Format::kA4R4G4B4, Format::kR5G6B5};
  const int sizes[][2] = {{32, 32}, {16, 8}, {8, 16}, {13, 7}};
  for (int i = 0; i < 4; ++i) {
    std::vector<uint32_t> texels(size_t(sizes[i][0] * sizes[i][1]));
    for (uint32_t& t : texels) t = r.word();
    textures.push_back(MakeTexture(*d, sizes[i][0], sizes[i][1], formats[i], texels));
  }

  Matrix affine = PixelProjection(kWidth, kHeight);
  Matrix perspective{};  // x, y premultiplied by w; w = z
  perspective.m[0][0] = 2.0f / kWidth;
  perspective.m[2][0] = -1.0f;
  perspective.m[1][1] = -2.0f / kHeight;
  perspective.m[2][1] = 1.0f;
  perspective.m[2][2] = 0.25f;
  perspective.m[2][3] = 1.0f;

  for (int draw = 0; draw < 60; ++draw) {
    bool textured = r.pick(5) != 0;
    auto tex = textured ? textures[size_t(r.pick(4))] : nullptr;
    d->setTexture(0, tex);
    const uint32_t modes[] = {kAddressWrap, kAddressMirror, kAddressClamp, kAddressBorder};
    d->setSamplerState(0, SamplerState::kAddressU, modes[r.pick(4)]);
    d->setSamplerState(0, SamplerState::kAddressV, modes[r.pick(4)]);
    d->setSamplerState(0, SamplerState::kMagFilter, r.pick(4) ? kFilterLinear : kFilterPoint);
    switch (r.pick(6)) {
      case 0: d->setRenderState(RenderState::kAlphaBlendEnable, 0); break;
      case 1: SetBlend(*d, kBlendSrcAlpha, kBlendInvSrcAlpha); break;
      case 2: SetBlend(*d, kBlendSrcAlpha, kBlendOne); break;
      case 3: SetBlend(*d, kBlendOne, kBlendOne, kBlendOpMax); break;
      case 4: SetBlend(*d, kBlendSrcAlpha, kBlendOne, kBlendOpRevSubtract); break;
      default: SetBlend(*d, uint32_t(1 + r.pick(10)), uint32_t(1 + r.pick(10)), uint32_t(1 + r.pick(5))); break;
    }
    d->setRenderState(RenderState::kColorWriteEnable, r.pick(6) ? kWriteAll : uint32_t(r.pick(16)));
    bool alpha_test = r.pick(5) == 0;
    d->setRenderState(RenderState::kAlphaTestEnable, alpha_test);
    d->setRenderState(RenderState::kAlphaFunc, uint32_t(1 + r.pick(8)));
    d->setRenderState(RenderState::kAlphaRef, uint32_t(r.pick(256)));
    d->setRenderState(RenderState::kZEnable, r.pick(4) == 0);
    d->setRenderState(RenderState::kZFunc, r.pick(2) ? kCmpLessEqual : kCmpAlways);
    d->setRenderState(RenderState::kCullMode, uint32_t(1 + r.pick(3)));
    bool persp = r.pick(8) == 0;
    d->setTransform(TransformKind::kProjection, persp ? perspective : affine);

    int tw = tex ? tex->width() : 16, th = tex ? tex->height() : 16;
    std::vector<Vertex> v;
    std::vector<uint16_t> idx;
    int quads = 1 + r.pick(12);
    for (int q = 0; q < quads; ++q) {
      float x, y, w, h;
      int kind = r.pick(4);
      if (kind == 0) {  // sprite at integer position, texel-exact
        w = float(1 + r.pick(tw)), h = float(1 + r.pick(th));
        x = float(r.pick(kWidth + 20) - 10), y = float(r.pick(kHeight + 20) - 10);
      } else {
        w = r.range(0.2f, 50), h = r.range(0.2f, 50);
        x = r.range(-20, kWidth), y = r.range(-20, kHeight);
        if (kind == 1) {  // subpixel position, integer size
          w = std::round(w) + 1;
          h = std::round(h) + 1;
        }
      }
      float u0, v0, u1, v1;
      if (kind == 0) {
        int sx = r.pick(tw), sy = r.pick(th);
        u0 = (float(sx) + 0.5f) / float(tw);
        v0 = (float(sy) + 0.5f) / float(th);
        u1 = u0 + w / float(tw);
        v1 = v0 + h / float(th);
      } else {
        u0 = r.range(-1, 1), v0 = r.range(-1, 1), u1 = r.range(-1, 2), v1 = r.range(-1, 2);
      }
      // Quarter turns keep quads axis-aligned with their corners in another order.
      const float kQuarterTurns[4] = {1.5707964f, 3.1415927f, -1.5707964f, 0.0f};
      float angle = kind == 3 ? (r.pick(2) ? r.range(-3.2f, 3.2f) : kQuarterTurns[r.pick(4)]) : 0.0f;
      float cx = x + w / 2, cy = y + h / 2, c = std::cos(angle), s = std::sin(angle);
      float px[4] = {x, x + w, x + w, x}, py[4] = {y, y, y + h, y + h};
      if (r.pick(6) == 0) std::swap(px[0], px[1]), std::swap(px[2], px[3]);  // mirrored
      float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
      uint32_t flat = r.pick(3) == 0 ? 0xFFFFFFFFu : r.word();
      bool gouraud = r.pick(5) == 0;
      float z = r.range(0, 1);
      uint16_t base = uint16_t(v.size());
      for (int k = 0; k < 4; ++k) {
        float rx = cx + c * (px[k] - cx) - s * (py[k] - cy), ry = cy + s * (px[k] - cx) + c * (py[k] - cy);
        Vertex vert{rx, ry, z, gouraud ? r.word() : flat, us[k], vs[k]};
        if (persp) {
          float wv = r.range(1, 3);
          vert.x *= wv;
          vert.y *= wv;
          vert.z = wv;
        }
        v.push_back(vert);
      }
      idx.insert(idx.end(), {base, uint16_t(base + 1), uint16_t(base + 2), base, uint16_t(base + 2), uint16_t(base + 3)});
    }
    EXPECT_EQ(DrawTriangles(*d, v, idx), Result::kOk);
  }
  std::vector<uint32_t> pixels;
  d->readBackBuffer({0, 0, kWidth, kHeight}, pixels);
  return pixels;
}

TEST(CpuDeviceFastPaths, EveryModeGivesTheReferenceBits) {
  const auto& modes = AllModes();
  for (unsigned seed = 1; seed <= 12; ++seed) {
    std::vector<uint32_t> reference = Render(seed, modes[0]);
    for (size_t m = 1; m < modes.size(); ++m) {
      std::vector<uint32_t> other = Render(seed, modes[m]);
      ASSERT_EQ(other.size(), reference.size());
      for (size_t i = 0; i < reference.size(); ++i) {
        ASSERT_EQ(other[i], reference[i]) << "seed " << seed << " mode " << modes[m].name << " pixel "
                                          << i % kWidth << "," << i / kWidth;
      }
    }
  }
}

// A full-screen run of 32x32 sprites big enough to take the two-thread split and the SIMD
// blend: same bits as one scalar thread.
TEST(CpuDeviceFastPaths, ManySpritesOnTwoThreadsMatchOneThread) {
  auto render = [](const DeviceMode& mode) {
    auto d = OpenDevice(256, 192, Format::kX8R8G8B8, false, &mode);
    std::vector<uint32_t> texels(32 * 32);
    std::mt19937 rng(7);
    // Runs of transparent, opaque and translucent texels.
    for (size_t i = 0; i < texels.size(); ++i) {
      uint32_t alpha = (i / 8) % 3 == 0 ? 0u : ((i / 8) % 3 == 1 ? 255u : rng() & 255u);
      texels[i] = (alpha << 24) | (rng() & 0xFFFFFFu);
    }
    d->setTexture(0, MakeTexture(*d, 32, 32, Format::kA8R8G8B8, texels));
    d->setSamplerState(0, SamplerState::kAddressU, kAddressClamp);
    d->setSamplerState(0, SamplerState::kAddressV, kAddressClamp);
    SetBlend(*d, kBlendSrcAlpha, kBlendInvSrcAlpha);
    d->clear(kClearTarget, 0xFF204060u, 1, 0);
    std::vector<Vertex> v;
    std::vector<uint16_t> idx;
    for (int i = 0; i < 400; ++i) {
      float x = float(int(rng() % 240) - 8), y = float(int(rng() % 180) - 8);
      uint32_t color = i % 3 ? 0xFFFFFFFFu : rng();
      const float h = 0.5f / 32, e = 1 + h;
      // Every fifth sprite is stretched, which samples between texels.
      const float size = i % 5 == 0 ? 45.0f : 32.0f;
      uint16_t base = uint16_t(v.size());
      v.push_back({x, y, 0, color, h, h});
      v.push_back({x + size, y, 0, color, e, h});
      v.push_back({x + size, y + size, 0, color, e, e});
      v.push_back({x, y + size, 0, color, h, e});
      idx.insert(idx.end(), {base, uint16_t(base + 1), uint16_t(base + 2), base, uint16_t(base + 2), uint16_t(base + 3)});
      if (v.size() == 2048) {
        DrawTriangles(*d, v, idx);
        v.clear();
        idx.clear();
      }
    }
    DrawTriangles(*d, v, idx);
    std::vector<uint32_t> pixels;
    d->readBackBuffer({0, 0, 256, 192}, pixels);
    return pixels;
  };
  auto reference = render(AllModes()[0]);
  for (const DeviceMode& mode : AllModes()) EXPECT_EQ(render(mode), reference) << mode.name;
}

// With two threads the worker draws queued draws while the caller goes on, and the rest is
// shared out in bands at the flush. Overlapping translucent sprites in many draws, part drawn
// ahead and part at the flush, give one thread's bits.
TEST(CpuDeviceFastPaths, DrawsAheadOfTheFlushMatchOneThread) {
  // late: the worker draws draws that the flush sets up on the caller's thread.
  auto render = [](int threads, bool wait_for_worker, bool late = false) {
    auto d = OpenDevice(200, 150, Format::kA8R8G8B8);
    d->setThreads(threads);
    d->setFlushWaitsForWorker(late);
    std::mt19937 rng(99);
    std::vector<uint32_t> texels(32 * 64);
    for (uint32_t& t : texels) t = rng();
    d->setTexture(0, MakeTexture(*d, 32, 64, Format::kA8R8G8B8, texels));
    SetBlend(*d, kBlendSrcAlpha, kBlendInvSrcAlpha);
    d->clear(kClearTarget, 0xFF102030u, 1, 0);
    bool waited = false;
    for (int draw = 0; draw < 40; ++draw) {
      std::vector<Vertex> v;
      std::vector<uint16_t> idx;
      for (int q = 0; q < 20; ++q) {
        // All in one corner, so every draw covers the pixels of the ones before.
        const float x = float(rng() % 4000) / 100.0f, y = float(rng() % 3000) / 100.0f;
        const uint32_t color = q % 2 ? 0xFFFFFFFFu : (rng() | 0x80000000u);
        const uint16_t base = uint16_t(v.size());
        v.push_back({x, y, 0, color, 0, 0});
        v.push_back({x + 26.3f, y, 0, color, 26.0f / 32, 0});
        v.push_back({x + 26.3f, y + 37.2f, 0, color, 26.0f / 32, 37.0f / 64});
        v.push_back({x, y + 37.2f, 0, color, 0, 37.0f / 64});
        idx.insert(idx.end(), {base, uint16_t(base + 1), uint16_t(base + 2), base, uint16_t(base + 2), uint16_t(base + 3)});
      }
      EXPECT_EQ(DrawTriangles(*d, v, idx), Result::kOk);
      // Half way, let the worker catch up so that the first half surely is drawn ahead.
      if (wait_for_worker && draw == 19) {
        while (d->drawnAhead() < 20 * 20 * 2 / 2) std::this_thread::yield();
        waited = true;
      }
    }
    EXPECT_EQ(waited, wait_for_worker);
    std::vector<uint32_t> pixels;
    d->readBackBuffer({0, 0, 200, 150}, pixels);
    EXPECT_EQ(d->drawnAhead(), 0u);  // the flush hands everything back
    if (late) {
      EXPECT_GT(d->drawnLateByWorker(), 0u);
    }
    return pixels;
  };
  const std::vector<uint32_t> one = render(1, false);
  EXPECT_EQ(render(2, true), one);
  EXPECT_EQ(render(2, false), one);
  EXPECT_EQ(render(2, false, true), one);
  EXPECT_EQ(render(2, true, true), one);
}

// With two threads a clear is queued with the draws and done by the worker in its place
// among them: draws before it are cleared away, draws after it land on it, and a depth-only
// clear leaves the colours. Nothing reads the pixels between the calls, so all of it is in one
// flush.
TEST(CpuDeviceFastPaths, ClearsQueuedBetweenDrawsKeepTheirPlaceWithTwoThreads) {
  constexpr int kWide = 300, kHigh = 201;  // more than one band
  auto render = [&](int threads) {
    auto d = OpenDevice(kWide, kHigh, Format::kA8R8G8B8, true);
    d->setThreads(threads);
    d->setRenderState(RenderState::kCullMode, kCullNone);
    d->clear(kClearTarget | kClearZBuffer, 0xFF000000u, 1.0f, 0);
    DrawQuad(*d, {0, 0, float(kWide), float(kHigh), 0, 0, 1, 1, 0.25f}, 0xFFFFFFFFu);
    d->clear(kClearTarget, 0xFF336699u, 1.0f, 0);  // the depth stays 0.25
    DrawQuad(*d, {0, 0, 100, float(kHigh), 0, 0, 1, 1, 0.5f}, 0xFFFF0000u);  // behind: hidden
    DrawQuad(*d, {100, 0, 200, float(kHigh), 0, 0, 1, 1, 0.1f}, 0xFF00FF00u);
    d->clear(kClearZBuffer, 0xFFFFFFFFu, 1.0f, 0);  // the colours stay
    DrawQuad(*d, {200, 0, float(kWide), float(kHigh), 0, 0, 1, 1, 0.5f}, 0xFF0000FFu);
    std::vector<uint32_t> pixels;
    d->readBackBuffer({0, 0, kWide, kHigh}, pixels);
    return pixels;
  };
  const auto one = render(1), two = render(2);
  EXPECT_EQ(two, one);
  ASSERT_EQ(one.size(), size_t(kWide) * kHigh);
  for (int y : {0, kHigh / 2, kHigh - 1}) {
    EXPECT_EQ(one[size_t(y) * kWide + 50], 0xFF336699u) << y;
    EXPECT_EQ(one[size_t(y) * kWide + 150], 0xFF00FF00u) << y;
    EXPECT_EQ(one[size_t(y) * kWide + 250], 0xFF0000FFu) << y;
  }
}

// With two threads a clear of a large target is shared out in bands of rows: every row of the
// colour and the depth buffer is cleared, on targets whose height is not a whole number of
// bands, and a 16-bit target gets its own pixel format.
TEST(CpuDeviceFastPaths, LargeClearsCoverEveryRowWithTwoThreads) {
  struct Case {
    int width, height;
    Format format;
  };
  for (const Case& c : {Case{300, 201, Format::kA8R8G8B8}, Case{128, 129, Format::kR5G6B5}, Case{90, 90, Format::kX8R8G8B8}}) {
    auto render = [&](int threads) {
      auto d = OpenDevice(c.width, c.height, c.format, true);
      d->setThreads(threads);
      d->setRenderState(RenderState::kCullMode, kCullNone);
      std::vector<std::vector<uint32_t>> frames;
      for (float clear_depth : {0.5f, 0.2f}) {
        d->clear(kClearTarget | kClearZBuffer, clear_depth == 0.5f ? 0xFF336699u : 0xFF996633u, clear_depth, 0);
        // In front of the cleared depth where the quad lies nearer than it: depth 0.25 passes
        // 0.5 but not 0.2.
        DrawQuad(*d, {0, 0, float(c.width), float(c.height), 0, 0, 1, 1, 0.25f}, 0xFFFFFFFFu);
        std::vector<uint32_t> pixels;
        d->readBackBuffer({0, 0, c.width, c.height}, pixels);
        frames.push_back(std::move(pixels));
      }
      return frames;
    };
    const auto one = render(1), two = render(2);
    EXPECT_EQ(two, one) << c.width << "x" << c.height;
    ASSERT_EQ(one.size(), 2u);
    EXPECT_EQ(std::count(one[0].begin(), one[0].end(), 0xFFFFFFFFu), int64_t(c.width) * c.height);
    const uint32_t cleared = one[1][0];
    EXPECT_NE(cleared, 0xFFFFFFFFu);
    EXPECT_EQ(std::count(one[1].begin(), one[1].end(), cleared), int64_t(c.width) * c.height);
  }
}

// Indices must lie in [min_index, min_index + vertex_count): a call with one outside fails
// and draws nothing, with one thread or two.
TEST(CpuDeviceFastPaths, IndicesOutsideTheVertexRangeFailTheCall) {
  struct Case {
    unsigned min_index, vertex_count;
    uint16_t stray;  // replaces the last index of the second triangle
    Result expected;
  };
  const Case cases[] = {
      {0, 4, 3, Result::kOk},          {0, 4, 4, Result::kInvalidCall},
      {2, 4, 2, Result::kOk},          {2, 4, 5, Result::kOk},
      {2, 4, 1, Result::kInvalidCall}, {2, 4, 6, Result::kInvalidCall},
      {2, 4, 65535, Result::kInvalidCall},
  };
  for (int threads : {1, 2}) {
    for (const Case& c : cases) {
      auto d = OpenDevice(16, 16, Format::kA8R8G8B8);
      d->setThreads(threads);
      d->clear(kClearTarget, 0xFF000000u, 1, 0);
      // Six vertices, of which the call names min_index on: a quad over the whole target at
      // vertices 2 to 5.
      std::vector<Vertex> v(6, Vertex{0, 0, 0, 0xFFFFFFFFu, 0, 0});
      const float corners[4][2] = {{0, 0}, {16, 0}, {16, 16}, {0, 16}};
      for (int k = 0; k < 4; ++k) v[size_t(2 + k)] = Vertex{corners[k][0], corners[k][1], 0, 0xFFFFFFFFu, 0, 0};
      const Vertex* base = v.data() + (c.min_index == 0 ? 2 : 0);
      std::vector<uint16_t> idx = {0, 1, 2, 0, 2, 3};
      if (c.min_index != 0) {
        for (uint16_t& i : idx) i = uint16_t(i + 2);
      }
      idx[5] = c.stray;
      d->setRenderState(RenderState::kCullMode, kCullNone);
      EXPECT_EQ(d->drawIndexedPrimitiveUP(PrimitiveType::kTriangleList, c.min_index, c.vertex_count, 2, idx.data(),
                                          base, sizeof(Vertex)),
                c.expected)
          << "min " << c.min_index << " count " << c.vertex_count << " index " << c.stray << " threads " << threads;
      std::vector<uint32_t> pixels;
      d->readBackBuffer({0, 0, 16, 16}, pixels);
      const bool drawn = std::count(pixels.begin(), pixels.end(), 0xFFFFFFFFu) > 0;
      EXPECT_EQ(drawn, c.expected == Result::kOk) << "min " << c.min_index << " index " << c.stray;
    }
  }
}

// With two threads present may return before the frame is drawn; the sink still gets every
// frame whole, before the next frame's draws change it, and the same frames as with one thread.
TEST(CpuDeviceFastPaths, PresentedFramesAreWholeWithTwoThreads) {
  auto frames = [](int threads) {
    auto d = OpenDevice(64, 48, Format::kX8R8G8B8);
    d->setThreads(threads);
    std::vector<std::vector<uint8_t>> shown;
    d->setPresentSink([&](const uint8_t* bgra, int width, int height, int pitch) {
      std::vector<uint8_t> frame;
      for (int y = 0; y < height; ++y) frame.insert(frame.end(), bgra + y * pitch, bgra + y * pitch + width * 4);
      shown.push_back(std::move(frame));
    });
    SetBlend(*d, kBlendSrcAlpha, kBlendInvSrcAlpha);
    d->clear(kClearTarget, 0xFF000000u, 1, 0);
    for (int frame = 0; frame < 6; ++frame) {
      // No clear between frames: each frame draws over the last, so a frame shown late would
      // show the next one's quads.
      for (int q = 0; q < 30; ++q) {
        const float x = float((frame * 7 + q * 3) % 50) + 0.25f, y = float((frame * 5 + q * 2) % 36) + 0.5f;
        DrawQuad(*d, {x, y, x + 13.5f, y + 11.25f}, 0x80000000u | uint32_t(frame * 40 + q) << 8 | 0x3Fu);
      }
      EXPECT_EQ(d->present(), Result::kOk);
    }
    std::vector<uint32_t> last;
    d->readBackBuffer({0, 0, 64, 48}, last);
    EXPECT_EQ(shown.size(), 6u);
    return shown;
  };
  EXPECT_EQ(frames(2), frames(1));
}

}  // namespace
}  // namespace quib::cpu::testing
