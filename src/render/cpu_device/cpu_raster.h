// Triangle set-up and pixel processing of the software device.
//
// Screen positions are snapped to 1/256 pixel; pixel (x, y) is sampled at its centre, the
// integer point (x, y), and covered when it lies inside every edge or on a top or left edge.
// Attributes are planes over pixel coordinates. Affine planes (texture coordinates when w is
// the same at all three corners, colour, depth) are fixed-point integers, so stepping along a
// span and evaluating at a pixel give the same bits. Perspective texture coordinates are
// evaluated per pixel in double precision. Texture coordinates reach the sampler in texels
// with 8 fraction bits; texel centres lie on integers.
#pragma once

#include <cstdint>

#include "render/cpu_device/cpu_fill_kernels.h"
#include "render/cpu_device/cpu_pixel.h"
#include "render/cpu_device/cpu_sampler.h"
#include "render/cpu_device/cpu_surface.h"

namespace quib::cpu {

// A vertex after projection: snapped screen position, depth, 1/w, texel coordinates.
struct ScreenVertex {
  int64_t x, y;  // 1/256 pixel
  float z;       // 0..1
  double rhw;    // 1 / w
  double tu, tv; // texel units, centres on integers
  uint32_t color;
};

struct FixedPlane {
  int64_t base = 0, dx = 0, dy = 0;
  int64_t at(int x, int y) const { return base + dx * x + dy * y; }
  bool operator==(const FixedPlane&) const = default;
};

struct FloatPlane {
  double base = 0, dx = 0, dy = 0;
  double at(int x, int y) const { return base + dx * double(x) + dy * double(y); }
};

struct Edge {
  int64_t a, b, c;   // a * x + b * y + c over pixel coordinates
  int64_t threshold; // covered when the value is at least this (0 on top and left edges)
};

// Bits of the fixed-point planes.
inline constexpr int kTexelPlaneBits = 24;  // texel coordinate planes
inline constexpr int kColorPlaneBits = 16;  // colour channel planes
inline constexpr int kDepthPlaneBits = 16;  // 16-bit depth planes

struct TriangleSetup {
  int min_x, max_x, min_y, max_y;  // pixel bounds, max exclusive
  Edge edges[3];
  bool textured = false;
  bool affine = true;
  FixedPlane u, v;             // affine texel coordinates
  FloatPlane q, uq, vq;        // perspective: 1/w, u/w, v/w
  bool flat_color = true;
  uint32_t color = 0xFFFFFFFFu;
  FixedPlane channel[4];       // a, r, g, b when not flat
  FixedPlane depth;
  // Same attributes everywhere (for joining two triangles into one rectangle).
  bool sameAttributes(const TriangleSetup& o) const;
};

// Pixel bounds of the render target region being drawn.
struct Viewport {
  int x, y, width, height;
};

// Builds the set-up of the triangle (a, b, c), whatever its winding. False when it covers no
// area.
bool SetupTriangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
                   const Viewport& viewport, bool textured, bool depth, TriangleSetup& out);
// The quad path: for a rectangle drawn as the triangles (a, b, c) and (a, c, d), the
// attributes SetupTriangle gives (a, b, c), without its edges and bounds (a rectangle is drawn
// from its own bounds). False when either triangle has no area or the two triangles'
// attributes differ, so that the rectangle's pixels would not all get the same bits as the two
// triangles: then each is set up and drawn as a triangle.
bool SetupRectangleAttributes(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
                              const ScreenVertex& d, bool textured, bool depth, TriangleSetup& out);

// Everything a draw needs besides the triangles.
struct DrawContext {
  Surface* target = nullptr;
  DepthBuffer* depth = nullptr;  // null when depth testing is off
  bool depth_write = false;
  uint32_t depth_func = kCmpLessEqual;
  SamplerView sampler;           // surface null: untextured
  BlendState blend;
  bool fast_paths = true;        // spans and specialised loops (else per-pixel reference)
  bool simd = true;
  bool fill_fast_path = true;    // FillBilinearSpan for the spans it serves (else the general span path)
  SimdLevel simd_level = SimdLevel::kScalar;  // of the fill fast path (scalar when simd is off)
};

// Rows [y0, y1) of the target that a call draws. A frame is shared between threads in bands of
// kBandRows rows: each band is drawn whole by one thread, its primitives in order, so the
// picture does not depend on which thread took which band. Each band a primitive crosses
// repeats its per-call set-up (and reloads its record), so bands are tall enough that a typical
// sprite falls in one or two: with 16 rows a 37-row sprite was cut in three or four pieces and the
// split cost twice the drawing it shared.
inline constexpr int kBandRows = 64;
struct RowRange {
  int y0, y1;
};

void DrawTriangle(const DrawContext& ctx, const TriangleSetup& tri, RowRange rows);
// An axis-aligned rectangle [x0, x1) x [y0, y1) whose pixels all use tri's attributes.
void DrawRectangle(const DrawContext& ctx, const TriangleSetup& tri, int x0, int x1, int y0, int y1,
                   RowRange rows);

}  // namespace quib::cpu
