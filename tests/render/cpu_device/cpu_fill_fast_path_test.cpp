// The fill fast path (bilinear, flat-coloured, alpha-blended spans of affine triangles) must
// give exactly the bits of the general span path and of the per-pixel definitions, in scalar,
// SSE2 and AVX2 form, for sprites at any sub-pixel position, scale and angle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "device_scene.h"
#include "render/cpu_device/cpu_fill_kernels.h"
#include "render/cpu_device/cpu_sampler.h"

namespace quib::cpu::testing {
namespace {

std::vector<SimdLevel> Levels() {
  std::vector<SimdLevel> levels = {SimdLevel::kScalar};
  if (BestSimdLevel() >= SimdLevel::kSse2) levels.push_back(SimdLevel::kSse2);
  if (BestSimdLevel() >= SimdLevel::kAvx2) levels.push_back(SimdLevel::kAvx2);
  if (BestSimdLevel() >= SimdLevel::kAvx512) levels.push_back(SimdLevel::kAvx512);
  return levels;
}

// Texels with runs of transparent, opaque and translucent alpha, as sprites have.
std::vector<uint32_t> RandomTexels(std::mt19937& rng, size_t count) {
  std::vector<uint32_t> texels(count);
  for (uint32_t& t : texels) {
    uint32_t kind = rng() % 4, alpha = kind == 0 ? 0u : (kind == 1 ? 255u : rng() & 255u);
    t = (alpha << 24) | (rng() & 0xFFFFFFu);
  }
  return texels;
}

// Straight against the per-pixel definitions, every level, random runs that start anywhere in
// a group and end anywhere in one, one row or several (a rectangle's rows in one call).
TEST(CpuFillFastPath, SpansGiveThePerPixelBits) {
  std::mt19937 rng(2024);
  for (int round = 0; round < 600; ++round) {
    const int w = 2 + int(rng() % 40), h = 2 + int(rng() % 40);
    const Format format = rng() % 4 ? Format::kA8R8G8B8 : Format::kX8R8G8B8;
    Surface tex(w, h, format);
    std::vector<uint32_t> texels = RandomTexels(rng, size_t(w * h));
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) StorePixel(tex.row(y) + x * 4, format, texels[size_t(y * w + x)]);
    }
    SamplerView sampler;
    sampler.surface = &tex;
    // Clamp addressing: the run may start and end outside the texture. Otherwise start and
    // end inside (texel plane units, 24 fraction bits), so every pixel's 2x2 block lies inside.
    // Some runs step one texel per pixel along a row (the unscaled sprite), which has a form of
    // its own; under clamping they may run off the texture at either end.
    const bool texel_steps = rng() % 3 == 0;
    const bool clamp = texel_steps || rng() % 2 == 0;
    sampler.address_u = sampler.address_v = clamp ? kAddressClamp : kAddressWrap;
    const int count = 1 + int(rng() % 70);
    auto coordinate = [&](int size) {
      // Up to 12 texels before the texture: more than a group of pixels left of it.
      if (clamp) return (int64_t(rng() % uint32_t((size + 16) << 12)) << 12) - (int64_t(12) << 24);
      return int64_t(rng() % uint32_t((size - 1) << 12)) << 12;
    };
    const int64_t u0 = coordinate(w), v0 = coordinate(h), u1 = coordinate(w), v1 = coordinate(h);
    BilinearSpan span;
    span.texels = tex.row(0);
    span.pitch = tex.pitch();
    span.width = w;
    span.height = h;
    span.texel_alpha = format == Format::kX8R8G8B8 ? 0xFF000000u : 0;
    span.u = u0;
    span.v = v0;
    span.du = count > 1 ? (u1 - u0) / (count - 1) : 0;
    span.dv = count > 1 ? (v1 - v0) / (count - 1) : 0;
    if (texel_steps) span.du = int64_t(1) << 24, span.dv = 0;
    span.color = rng() % 3 == 0 ? 0xFFFFFFFFu : uint32_t(rng());
    span.blend = rng() % 5 != 0;
    span.dest_alpha = rng() % 2 ? 0xFF000000u : 0;
    // Rows: under clamping each a texel further down (the unscaled sprite, which may run off
    // the top or the bottom) or a random step; otherwise at the same coordinates.
    BilinearRows rows;
    rows.rows = 1 + int(rng() % 4);
    const int stride = count + int(rng() % 3);
    rows.dest_pitch = int64_t(stride) * 4;
    if (clamp) {
      if (texel_steps && rng() % 3) {
        rows.du = 0, rows.dv = int64_t(1) << 24;
        // Half of them end on the texture's last row, where a group's loads past the run would
        // leave the texture's memory.
        if (rng() % 2 && h > rows.rows) {
          span.v = (int64_t(h - 1 - rows.rows) << 24) + int64_t(rng() % (1u << 24));
        }
      } else {
        rows.du = (int64_t(rng() % (1u << 26)) - (int64_t(1) << 25)), rows.dv = (int64_t(rng() % (1u << 26)) - (int64_t(1) << 25));
      }
    }
    std::vector<uint32_t> background(size_t(stride) * size_t(rows.rows));
    for (uint32_t& p : background) p = rng();

    BlendState alpha_blend;
    alpha_blend.enabled = true;
    alpha_blend.src = kBlendSrcAlpha;
    alpha_blend.dest = kBlendInvSrcAlpha;
    std::vector<uint32_t> expected = background;
    for (int r = 0; r < rows.rows; ++r) {
      for (int i = 0; i < count; ++i) {
        int64_t u = span.u + span.du * i + rows.du * r, v = span.v + span.dv * i + rows.dv * r;
        uint32_t c = Modulate(SampleTexture(sampler, (u + 32768) >> 16, (v + 32768) >> 16), span.color);
        uint32_t& out = expected[size_t(r * stride + i)];
        out = (span.blend ? BlendPixel(alpha_blend, c, out) : c) | span.dest_alpha;
      }
    }
    for (SimdLevel level : Levels()) {
      std::vector<uint32_t> got = background;
      if (rows.rows == 1 && rng() % 2) {
        FillBilinearSpan(span, got.data(), count, level);
      } else {
        FillBilinearRows(span, got.data(), count, rows, level);
      }
      ASSERT_EQ(got, expected) << "round " << round << " level " << SimdLevelName(level) << " count " << count
                               << " rows " << rows.rows << " clamp " << clamp;
    }
  }
}

struct FillMode {
  const char* name;
  bool fast_paths, fill_fast_path;
  SimdLevel level;
  int threads;
};

// Sprites of a padded texture at fractional positions, scaled, some turned, with random
// colours and alphas, on a target of each 32-bit format.
std::vector<uint32_t> RenderSprites(unsigned seed, Format target_format, const FillMode& mode) {
  constexpr int kWidth = 160, kHeight = 120;
  auto d = OpenDevice(kWidth, kHeight, target_format);
  d->setFastPaths(mode.fast_paths);
  d->setFillFastPath(mode.fill_fast_path);
  d->setSimdLevel(mode.level);
  d->setThreads(mode.threads);
  std::mt19937 rng(seed);
  d->clear(kClearTarget, rng(), 1, 0);
  // A 26x37 picture padded to 32x64, a small one of the other format, and pictures one texel
  // wide and one texel high (the smallest sprites).
  constexpr int kTextures = 4;
  const int tw[kTextures] = {32, 5, 1, 4}, th[kTextures] = {64, 3, 2, 1};
  const Format tf[kTextures] = {Format::kA8R8G8B8, Format::kX8R8G8B8, Format::kA8R8G8B8, Format::kA8R8G8B8};
  std::shared_ptr<Texture> textures[kTextures];
  for (int i = 0; i < kTextures; ++i) {
    textures[i] = MakeTexture(*d, tw[i], th[i], tf[i], RandomTexels(rng, size_t(tw[i] * th[i])));
  }
  auto range = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
  d->setSamplerState(0, SamplerState::kMagFilter, kFilterLinear);
  for (int draw = 0; draw < 30; ++draw) {
    const int which = rng() % 2 ? 0 : 1 + int(rng() % 3);
    d->setTexture(0, textures[which]);
    const uint32_t modes[] = {kAddressWrap, kAddressMirror, kAddressClamp, kAddressBorder};
    d->setSamplerState(0, SamplerState::kAddressU, modes[rng() % 4]);
    d->setSamplerState(0, SamplerState::kAddressV, modes[rng() % 4]);
    d->setSamplerState(0, SamplerState::kBorderColor, rng());
    if (rng() % 5) {
      SetBlend(*d, kBlendSrcAlpha, kBlendInvSrcAlpha);
    } else {
      d->setRenderState(RenderState::kAlphaBlendEnable, 0);
    }
    std::vector<Vertex> v;
    std::vector<uint16_t> idx;
    for (int q = 0, quads = 1 + int(rng() % 8); q < quads; ++q) {
      const float scale = rng() % 3 ? 1.0f : range(0.3f, 3.0f);
      const float w = (which == 0 ? 26.0f : float(tw[which])) * scale, h = (which == 0 ? 37.0f : float(th[which])) * scale;
      float x = range(-30, kWidth), y = range(-40, kHeight);
      // Half-pixel positions put pixel centres on texel centres: the last texel of a row or
      // column is then sampled with no weight on the texel past it.
      if (rng() % 4 == 0) x = std::floor(x) + 0.5f, y = std::floor(y) + 0.5f;
      const float angle = rng() % 3 ? 0.0f : range(-3.2f, 3.2f);
      float u0 = 0, v0 = 0, u1 = which == 0 ? 26.0f / 32 : 1.0f, v1 = which == 0 ? 37.0f / 64 : 1.0f;
      // Some sprites reach past the texture, where the address mode repeats or reflects it.
      if (which != 0 && rng() % 4 == 0) u0 = range(-0.7f, 0), v0 = range(-0.7f, 0), u1 = range(1, 1.7f), v1 = range(1, 1.7f);
      const uint32_t color = rng() % 3 ? 0xFFFFFFFFu : uint32_t(rng());
      const float px[4] = {x, x + w, x + w, x}, py[4] = {y, y, y + h, y + h};
      const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
      const float cx = x + w / 2, cy = y + h / 2, c = std::cos(angle), s = std::sin(angle);
      const uint16_t base = uint16_t(v.size());
      for (int k = 0; k < 4; ++k) {
        v.push_back({cx + c * (px[k] - cx) - s * (py[k] - cy), cy + s * (px[k] - cx) + c * (py[k] - cy), 0, color,
                     us[k], vs[k]});
      }
      idx.insert(idx.end(), {base, uint16_t(base + 1), uint16_t(base + 2), base, uint16_t(base + 2), uint16_t(base + 3)});
    }
    EXPECT_EQ(DrawTriangles(*d, v, idx), Result::kOk);
    // The caller's memory is its own again once the call returns, whichever thread sets the
    // triangles up.
    std::fill(v.begin(), v.end(), Vertex{1e30f, -1e30f, 0, 0, 0, 0});
    std::fill(idx.begin(), idx.end(), uint16_t(0));
  }
  std::vector<uint32_t> pixels;
  d->readBackBuffer({0, 0, kWidth, kHeight}, pixels);
  return pixels;
}

TEST(CpuFillFastPath, SpritesAtFractionalPositionsMatchTheGeneralPath) {
  // The general span path itself is held to the per-pixel reference by the device's other tests.
  std::vector<FillMode> modes = {{"general span path", true, false, SimdLevel::kSse2, 1}};
  for (SimdLevel level : Levels()) {
    modes.push_back({SimdLevelName(level), true, true, level, 1});
    modes.push_back({SimdLevelName(level), true, true, level, 2});
  }
  for (Format format : {Format::kA8R8G8B8, Format::kX8R8G8B8}) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
      const std::vector<uint32_t> general = RenderSprites(seed, format, modes[0]);
      for (size_t m = 1; m < modes.size(); ++m) {
        const std::vector<uint32_t> other = RenderSprites(seed, format, modes[m]);
        ASSERT_EQ(other.size(), general.size());
        for (size_t i = 0; i < general.size(); ++i) {
          ASSERT_EQ(other[i], general[i]) << "seed " << seed << " " << modes[m].name << " threads "
                                          << modes[m].threads << " format " << FormatName(format) << " pixel "
                                          << i % 160 << "," << i / 160;
        }
      }
    }
  }
}

}  // namespace
}  // namespace quib::cpu::testing
