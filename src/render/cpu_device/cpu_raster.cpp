#include "render/cpu_device/cpu_raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "render/cpu_device/cpu_bilinear.h"
#include "render/cpu_device/cpu_round.h"
#include "render/cpu_device/cpu_span_kernels.h"

namespace quib::cpu {

namespace {

int64_t FloorDiv(int64_t n, int64_t d) {  // d > 0
  int64_t q = n / d;
  if ((n % d) != 0 && n < 0) --q;
  return q;
}
int64_t CeilDiv(int64_t n, int64_t d) { return -FloorDiv(-n, d); }

int64_t ToFixed(double value, int bits, double limit) {
  if (!std::isfinite(value)) return 0;
  // Scaling by a power of two is exact (as ldexp is); the clamp keeps the rounding exact too.
  double scaled = value * double(int64_t(1) << bits);
  scaled = std::clamp(scaled, -limit, limit);
  return RoundHalfAway(scaled);
}

struct PlaneBuilder {
  double x0, y0, dx1, dy1, dx2, dy2, area;

  FloatPlane make(double a0, double a1, double a2) const {
    double dadx = ((a1 - a0) * dy2 - (a2 - a0) * dy1) / area;
    double dady = ((a2 - a0) * dx1 - (a1 - a0) * dx2) / area;
    FloatPlane p;
    p.dx = dadx * 256.0;
    p.dy = dady * 256.0;
    p.base = a0 - dadx * x0 - dady * y0;
    return p;
  }

  FixedPlane makeFixed(double a0, double a1, double a2, int bits) const {
    FloatPlane f = make(a0, a1, a2);
    FixedPlane p;
    p.base = ToFixed(f.base, bits, 0x1p52);
    p.dx = ToFixed(f.dx, bits, 0x1p44);
    p.dy = ToFixed(f.dy, bits, 0x1p44);
    return p;
  }
};

int64_t RoundShift(int64_t value, int bits) { return (value + (int64_t(1) << (bits - 1))) >> bits; }

int64_t TexelCoordinate(double value) {
  if (!std::isfinite(value)) return 0;
  return int64_t(std::floor(std::clamp(value * 256.0 + 0.5, -0x1p40, 0x1p40)));
}

// Texel coordinates (8 fraction bits) of pixel (x, y).
void TexelAt(const TriangleSetup& t, int x, int y, int64_t& tu8, int64_t& tv8) {
  if (t.affine) {
    tu8 = RoundShift(t.u.at(x, y), kTexelPlaneBits - 8);
    tv8 = RoundShift(t.v.at(x, y), kTexelPlaneBits - 8);
    return;
  }
  double q = t.q.at(x, y);
  if (!(q > 0.0)) {
    tu8 = tv8 = 0;
    return;
  }
  tu8 = TexelCoordinate(t.uq.at(x, y) / q);
  tv8 = TexelCoordinate(t.vq.at(x, y) / q);
}

uint32_t ChannelValue(int64_t plane_value) {
  int64_t c = RoundShift(plane_value, kColorPlaneBits);
  return uint32_t(std::clamp<int64_t>(c, 0, 255));
}

uint32_t DiffuseAt(const TriangleSetup& t, int x, int y) {
  if (t.flat_color) return t.color;
  return PackArgb(ChannelValue(t.channel[0].at(x, y)), ChannelValue(t.channel[1].at(x, y)),
                  ChannelValue(t.channel[2].at(x, y)), ChannelValue(t.channel[3].at(x, y)));
}

uint16_t DepthAt(const TriangleSetup& t, int x, int y) {
  return uint16_t(std::clamp<int64_t>(RoundShift(t.depth.at(x, y), kDepthPlaneBits), 0, 65535));
}

// Alpha test, depth test and write, blending and the write mask for one pixel.
void FragmentOut(const DrawContext& ctx, const TriangleSetup& t, int x, int y, uint32_t s) {
  const BlendState& bs = ctx.blend;
  if (bs.alpha_test && !CompareTest(bs.alpha_func, s >> 24, bs.alpha_ref)) return;
  if (ctx.depth) {
    uint16_t& stored = ctx.depth->row(y)[x];
    uint16_t d = DepthAt(t, x, y);
    if (!CompareTest(ctx.depth_func, d, stored)) return;
    if (ctx.depth_write) stored = d;
  }
  Format f = ctx.target->format();
  uint8_t* p = ctx.target->row(y) + x * BytesPerPixel(f);
  StorePixel(p, f, BlendPixel(bs, s, LoadPixel(p, f)));
}

// The reference path: everything evaluated at the pixel.
void ShadePixel(const DrawContext& ctx, const TriangleSetup& t, int x, int y) {
  uint32_t c = DiffuseAt(t, x, y);
  if (ctx.sampler.surface) {
    int64_t tu8, tv8;
    TexelAt(t, x, y, tu8, tv8);
    c = Modulate(SampleTexture(ctx.sampler, tu8, tv8), c);
  }
  FragmentOut(ctx, t, x, y, c);
}

constexpr int kChunk = 256;
constexpr int64_t kTexelStep = int64_t(1) << kTexelPlaneBits;
constexpr int64_t kCopyLimit = int64_t(1) << 39;

// n texels of row iv from column iu on, with 8-bit weights all zero (texel-exact sampling).
void CopyTexels(const SamplerView& s, int64_t iu, int64_t iv, int n, uint32_t* out) {
  const Surface& tex = *s.surface;
  int w = tex.width(), h = tex.height();
  Format f = tex.format();
  if (iv >= 0 && iv < h && iu >= 0 && iu + n <= w) {
    const uint8_t* row = tex.row(int(iv));
    if (f == Format::kA8R8G8B8) {
      std::memcpy(out, row + iu * 4, size_t(n) * 4);
    } else {
      int bpp = BytesPerPixel(f);
      for (int i = 0; i < n; ++i) out[i] = LoadPixel(row + (iu + i) * bpp, f);
    }
    return;
  }
  int y = AddressTexel(iv, h, s.address_v);
  for (int i = 0; i < n; ++i) out[i] = FetchTexel(s, AddressTexel(iu + i, w, s.address_u), y);
}

// Bilinear samples along a span whose texel coordinates (texel plane units) start at (u, v)
// and step by (du, dv). Where all four texels of a 32-bit texture lie inside it, they are
// read directly (no addressing); the weights are those of SampleTexture, applied as a
// horizontal then a vertical step, which is the same integer sum.
void SampleAffineSpan(const SamplerView& s, int64_t u, int64_t v, int64_t du, int64_t dv, int n, uint32_t* out,
                      bool simd) {
  const Surface& tex = *s.surface;
  const Format f = tex.format();
  const bool direct = !s.point && (f == Format::kA8R8G8B8 || f == Format::kX8R8G8B8);
  const uint32_t alpha_bits = f == Format::kX8R8G8B8 ? 0xFF000000u : 0;
  const int64_t w = tex.width(), h = tex.height();
  for (int i = 0; i < n; ++i, u += du, v += dv) {
    int64_t tu8 = RoundShift(u, kTexelPlaneBits - 8), tv8 = RoundShift(v, kTexelPlaneBits - 8);
    int64_t iu = tu8 >> 8, iv = tv8 >> 8;
    if (!direct || iu < 0 || iv < 0 || iu + 1 >= w || iv + 1 >= h) {
      out[i] = SampleTexture(s, tu8, tv8);
      continue;
    }
    uint32_t fx = uint32_t(tu8 & 255), fy = uint32_t(tv8 & 255);
    const uint8_t* r0 = tex.row(int(iv)) + iu * 4;
    const uint8_t* r1 = tex.row(int(iv) + 1) + iu * 4;
    out[i] = BilinearTexel(r0, r1, fx, fy, alpha_bits, simd);
  }
}

// Source colours (texel times diffuse) of n pixels from (x, y) on.
void ShadeSpan(const DrawContext& ctx, const TriangleSetup& t, int x, int y, int n, uint32_t* out) {
  if (!ctx.sampler.surface) {
    if (t.flat_color) {
      std::fill(out, out + n, t.color);
    } else {
      for (int i = 0; i < n; ++i) out[i] = DiffuseAt(t, x + i, y);
    }
    return;
  }
  if (t.affine) {
    int64_t u = t.u.at(x, y), v = t.v.at(x, y);
    int64_t tu8 = RoundShift(u, kTexelPlaneBits - 8), tv8 = RoundShift(v, kTexelPlaneBits - 8);
    bool texel_exact = t.u.dx == kTexelStep && t.v.dx == 0 && (tu8 & 255) == 0 && (tv8 & 255) == 0 &&
                       std::abs(tu8) < kCopyLimit && std::abs(tv8) < kCopyLimit;
    if (texel_exact) {
      CopyTexels(ctx.sampler, tu8 >> 8, tv8 >> 8, n, out);
    } else {
      SampleAffineSpan(ctx.sampler, u, v, t.u.dx, t.v.dx, n, out, ctx.simd);
    }
  } else {
    for (int i = 0; i < n; ++i) {
      int64_t tu8, tv8;
      TexelAt(t, x + i, y, tu8, tv8);
      out[i] = SampleTexture(ctx.sampler, tu8, tv8);
    }
  }
  if (t.flat_color) {
    if (t.color != 0xFFFFFFFFu) ModulateSpan(out, n, t.color, ctx.simd);
  } else {
    for (int i = 0; i < n; ++i) out[i] = Modulate(out[i], DiffuseAt(t, x + i, y));
  }
}

bool IsPlainAlphaBlend(const BlendState& b) {
  return b.enabled && b.src == kBlendSrcAlpha && b.dest == kBlendInvSrcAlpha && b.op == kBlendOpAdd &&
         b.write_mask == kWriteAll;
}

void WriteSpan(const DrawContext& ctx, const TriangleSetup& t, int x, int y, int n, const uint32_t* src) {
  const BlendState& bs = ctx.blend;
  Format f = ctx.target->format();
  bool wide = f == Format::kA8R8G8B8 || f == Format::kX8R8G8B8;
  if (wide && !bs.alpha_test && !ctx.depth) {
    uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<void*>(ctx.target->row(y))) + x;
    bool force_alpha = f == Format::kX8R8G8B8;
    if (!bs.enabled && bs.write_mask == kWriteAll) {
      CopySpan(row, src, n, force_alpha, ctx.simd);
      return;
    }
    if (IsPlainAlphaBlend(bs)) {
      BlendAlphaSpan(row, src, n, force_alpha, ctx.simd);
      return;
    }
  }
  for (int i = 0; i < n; ++i) FragmentOut(ctx, t, x + i, y, src[i]);
}

// Whether the spans of t take the fill fast path (FillBilinearSpan) where their samples lie
// inside the texture: bilinear filtering of a 32-bit texture, affine texture coordinates, one
// colour, no depth or alpha test, and an alpha blend or a plain store into a 32-bit target.
bool TakesFillFastPath(const DrawContext& ctx, const TriangleSetup& t) {
  const SamplerView& s = ctx.sampler;
  if (!ctx.fill_fast_path || !s.surface || s.point || !t.affine || !t.flat_color || ctx.depth || ctx.blend.alpha_test) return false;
  const Surface& tex = *s.surface;
  const Format tf = tex.format(), f = ctx.target->format();
  if ((tf != Format::kA8R8G8B8 && tf != Format::kX8R8G8B8) || (f != Format::kA8R8G8B8 && f != Format::kX8R8G8B8)) {
    return false;
  }
  // Texel offsets are 32-bit in the SIMD forms.
  if (int64_t(tex.pitch()) * tex.height() >= (int64_t(1) << 31)) return false;
  return IsPlainAlphaBlend(ctx.blend) || (!ctx.blend.enabled && ctx.blend.write_mask == kWriteAll);
}

// Whether the fast path (which clamps texel indices) serves a texel coordinate (8 fraction
// bits) along an axis: anywhere near the texture with clamp addressing; with mirror addressing
// while the pair of texels reaches at most one texel past either edge, where mirroring reflects
// onto the edge texel as clamping does; otherwise where every texel of the pair that has weight
// lies inside: both, or the first alone on a texel centre (the second's weight is then 0,
// whatever the address mode makes of it). Along a span the served coordinates form one run.
bool AxisServed(int64_t t8, int64_t size, uint32_t address) {
  constexpr int64_t kNear = int64_t(1) << 28;
  if (address == kAddressClamp) return t8 > -kNear && t8 < kNear;
  const int64_t i = t8 >> 8;
  if (address == kAddressMirror) return i >= -1 && i < size;
  return i >= 0 && (i + 1 < size || (i + 1 == size && (t8 & 255) == 0));
}

// The fill fast path's run of t's plane from (x, y) on.
BilinearSpan FastSpan(const DrawContext& ctx, const TriangleSetup& t, int x, int y) {
  const Surface& tex = *ctx.sampler.surface;
  BilinearSpan span;
  span.texels = tex.row(0);
  span.pitch = tex.pitch();
  span.width = tex.width();
  span.height = tex.height();
  span.texel_alpha = tex.format() == Format::kX8R8G8B8 ? 0xFF000000u : 0;
  span.u = t.u.at(x, y);
  span.v = t.v.at(x, y);
  span.du = t.u.dx;
  span.dv = t.v.dx;
  span.color = t.color;
  span.blend = ctx.blend.enabled;
  span.dest_alpha = ctx.target->format() == Format::kX8R8G8B8 ? 0xFF000000u : 0;
  return span;
}

SimdLevel FastLevel(const DrawContext& ctx) { return ctx.simd ? ctx.simd_level : SimdLevel::kScalar; }

uint32_t* TargetPixel(const DrawContext& ctx, int x, int y) {
  return reinterpret_cast<uint32_t*>(static_cast<void*>(ctx.target->row(y))) + x;
}

// Whether the fast path serves the sample of pixel (x, y) of t.
bool PixelServed(const DrawContext& ctx, const TriangleSetup& t, int x, int y) {
  const Surface& tex = *ctx.sampler.surface;
  return AxisServed(RoundShift(t.u.at(x, y), kTexelPlaneBits - 8), tex.width(), ctx.sampler.address_u) &&
         AxisServed(RoundShift(t.v.at(x, y), kTexelPlaneBits - 8), tex.height(), ctx.sampler.address_v);
}

// n pixels from (x, y) on through the fill fast path: the pixels it serves form one run (each
// bound is monotonic along the span), which it draws; the few outside it, at the texture's
// edges when it wraps, mirrors or has a border, take the general path.
void FillSpan(const DrawContext& ctx, const TriangleSetup& t, int x, int y, int n, uint32_t* colors) {
  int a = 0;
  while (a < n && !PixelServed(ctx, t, x + a, y)) ++a;
  int b = n;
  while (b > a && !PixelServed(ctx, t, x + b - 1, y)) --b;
  auto general = [&](int from, int to) {
    if (from >= to) return;
    ShadeSpan(ctx, t, x + from, y, to - from, colors);
    WriteSpan(ctx, t, x + from, y, to - from, colors);
  };
  general(0, a);
  if (a < b) FillBilinearSpan(FastSpan(ctx, t, x + a, y), TargetPixel(ctx, x + a, y), b - a, FastLevel(ctx));
  general(b, n);
}

// The rectangle [x0, x1) x [y0, y1) of t through the fill fast path in one call, when the
// path serves all of it; false, having drawn nothing, otherwise. Along each axis the served
// texel coordinates form one interval, and over a rectangle the coordinates are monotonic
// along rows and columns, so its four corners decide.
bool FillRectangle(const DrawContext& ctx, const TriangleSetup& t, int x0, int x1, int y0, int y1) {
  if (!PixelServed(ctx, t, x0, y0) || !PixelServed(ctx, t, x1 - 1, y0) || !PixelServed(ctx, t, x0, y1 - 1) ||
      !PixelServed(ctx, t, x1 - 1, y1 - 1)) {
    return false;
  }
  BilinearRows rows;
  rows.rows = y1 - y0;
  rows.du = t.u.dy;
  rows.dv = t.v.dy;
  rows.dest_pitch = ctx.target->pitch();
  FillBilinearRows(FastSpan(ctx, t, x0, y0), TargetPixel(ctx, x0, y0), x1 - x0, rows, FastLevel(ctx));
  return true;
}

// fill_fast: TakesFillFastPath(ctx, t), decided once per primitive.
void ProcessSpan(const DrawContext& ctx, const TriangleSetup& t, int y, int x0, int x1, bool fill_fast) {
  uint32_t colors[kChunk];
  for (int x = x0; x < x1; x += kChunk) {
    int n = std::min(kChunk, x1 - x);
    if (fill_fast) {
      FillSpan(ctx, t, x, y, n, colors);
      continue;
    }
    ShadeSpan(ctx, t, x, y, n, colors);
    WriteSpan(ctx, t, x, y, n, colors);
  }
}

bool Covered(const TriangleSetup& t, int x, int y) {
  for (const Edge& e : t.edges) {
    if (e.a * x + e.b * y + e.c < e.threshold) return false;
  }
  return true;
}

// The covered pixels of row y: [x0, x1).
void RowSpan(const TriangleSetup& t, int y, int& x0, int& x1) {
  int64_t lo = t.min_x, hi = t.max_x;
  for (const Edge& e : t.edges) {
    int64_t k = e.b * y + e.c;
    if (e.a > 0) {
      lo = std::max(lo, CeilDiv(e.threshold - k, e.a));
    } else if (e.a < 0) {
      hi = std::min(hi, FloorDiv(k - e.threshold, -e.a) + 1);
    } else if (k < e.threshold) {
      hi = lo;
    }
  }
  x0 = int(lo);
  x1 = int(std::max(lo, hi));
}

}  // namespace

bool TriangleSetup::sameAttributes(const TriangleSetup& o) const {
  if (textured != o.textured || affine != o.affine || flat_color != o.flat_color) return false;
  if (!affine) return false;
  if (textured && !(u == o.u && v == o.v)) return false;
  if (flat_color ? color != o.color
                 : !(channel[0] == o.channel[0] && channel[1] == o.channel[1] &&
                     channel[2] == o.channel[2] && channel[3] == o.channel[3])) {
    return false;
  }
  return depth == o.depth;
}

namespace {

// The attribute planes of the triangle v[0], v[1], v[2], ordered so that its doubled area
// (positive) is area.
void SetupAttributes(const ScreenVertex* const v[3], int64_t area, bool textured, bool depth, TriangleSetup& out) {
  PlaneBuilder pb{double(v[0]->x),        double(v[0]->y),        double(v[1]->x - v[0]->x),
                  double(v[1]->y - v[0]->y), double(v[2]->x - v[0]->x), double(v[2]->y - v[0]->y),
                  double(area)};
  out.textured = textured;
  out.affine = v[0]->rhw == v[1]->rhw && v[0]->rhw == v[2]->rhw;
  if (textured) {
    if (out.affine) {
      out.u = pb.makeFixed(v[0]->tu, v[1]->tu, v[2]->tu, kTexelPlaneBits);
      out.v = pb.makeFixed(v[0]->tv, v[1]->tv, v[2]->tv, kTexelPlaneBits);
    } else {
      out.q = pb.make(v[0]->rhw, v[1]->rhw, v[2]->rhw);
      out.uq = pb.make(v[0]->tu * v[0]->rhw, v[1]->tu * v[1]->rhw, v[2]->tu * v[2]->rhw);
      out.vq = pb.make(v[0]->tv * v[0]->rhw, v[1]->tv * v[1]->rhw, v[2]->tv * v[2]->rhw);
    }
  }
  out.flat_color = v[0]->color == v[1]->color && v[0]->color == v[2]->color;
  out.color = v[0]->color;
  if (!out.flat_color) {
    for (int ch = 0; ch < 4; ++ch) {
      int shift = 24 - ch * 8;
      out.channel[ch] = pb.makeFixed((v[0]->color >> shift) & 255, (v[1]->color >> shift) & 255,
                                     (v[2]->color >> shift) & 255, kColorPlaneBits);
    }
  }
  if (depth) {
    out.depth = pb.makeFixed(double(v[0]->z) * 65535.0, double(v[1]->z) * 65535.0,
                             double(v[2]->z) * 65535.0, kDepthPlaneBits);
  }
}

// The triangle's corners in the order its set-up uses (positive doubled area), and that area;
// 0 when it has none.
int64_t OrderCorners(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, const ScreenVertex* v[3]) {
  int64_t area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
  v[0] = &a, v[1] = &b, v[2] = &c;
  if (area < 0) {
    std::swap(v[1], v[2]);
    area = -area;
  }
  return area;
}

}  // namespace

bool SetupTriangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
                   const Viewport& viewport, bool textured, bool depth, TriangleSetup& out) {
  const ScreenVertex* v[3];
  const int64_t area = OrderCorners(a, b, c, v);
  if (area == 0) return false;
  int64_t min_x = std::min({v[0]->x, v[1]->x, v[2]->x}), max_x = std::max({v[0]->x, v[1]->x, v[2]->x});
  int64_t min_y = std::min({v[0]->y, v[1]->y, v[2]->y}), max_y = std::max({v[0]->y, v[1]->y, v[2]->y});
  out.min_x = int(std::max<int64_t>(CeilDiv(min_x, 256), viewport.x));
  out.max_x = int(std::min<int64_t>(FloorDiv(max_x, 256) + 1, viewport.x + viewport.width));
  out.min_y = int(std::max<int64_t>(CeilDiv(min_y, 256), viewport.y));
  out.max_y = int(std::min<int64_t>(FloorDiv(max_y, 256) + 1, viewport.y + viewport.height));
  if (out.min_x >= out.max_x || out.min_y >= out.max_y) return false;

  for (int i = 0; i < 3; ++i) {
    const ScreenVertex& p = *v[i];
    const ScreenVertex& q = *v[(i + 1) % 3];
    int64_t dx = q.x - p.x, dy = q.y - p.y;
    Edge& e = out.edges[i];
    e.a = -dy * 256;
    e.b = dx * 256;
    e.c = -dx * p.y + dy * p.x;
    bool top_left = (dy == 0 && dx > 0) || dy < 0;
    e.threshold = top_left ? 0 : 1;
  }
  SetupAttributes(v, area, textured, depth, out);
  return true;
}

bool SetupRectangleAttributes(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
                              const ScreenVertex& d, bool textured, bool depth, TriangleSetup& out) {
  const ScreenVertex* first[3];
  const ScreenVertex* second[3];
  const int64_t first_area = OrderCorners(a, b, c, first), second_area = OrderCorners(a, c, d, second);
  if (first_area == 0 || second_area == 0) return false;
  SetupAttributes(first, first_area, textured, depth, out);
  TriangleSetup other;
  SetupAttributes(second, second_area, textured, depth, other);
  return out.sameAttributes(other);
}

void DrawTriangle(const DrawContext& ctx, const TriangleSetup& t, RowRange rows) {
  const bool fill_fast = ctx.fast_paths && TakesFillFastPath(ctx, t);
  for (int y = std::max(t.min_y, rows.y0), end = std::min(t.max_y, rows.y1); y < end; ++y) {
    if (ctx.fast_paths) {
      int x0, x1;
      RowSpan(t, y, x0, x1);
      if (x0 < x1) ProcessSpan(ctx, t, y, x0, x1, fill_fast);
    } else {
      for (int x = t.min_x; x < t.max_x; ++x) {
        if (Covered(t, x, y)) ShadePixel(ctx, t, x, y);
      }
    }
  }
}

void DrawRectangle(const DrawContext& ctx, const TriangleSetup& t, int x0, int x1, int y0, int y1,
                   RowRange rows) {
  const bool fill_fast = ctx.fast_paths && TakesFillFastPath(ctx, t);
  const int first = std::max(y0, rows.y0), end = std::min(y1, rows.y1);
  if (fill_fast && first < end && x0 < x1 && FillRectangle(ctx, t, x0, x1, first, end)) return;
  for (int y = first; y < end; ++y) {
    if (ctx.fast_paths) {
      ProcessSpan(ctx, t, y, x0, x1, fill_fast);
    } else {
      for (int x = x0; x < x1; ++x) ShadePixel(ctx, t, x, y);
    }
  }
}

}  // namespace quib::cpu
