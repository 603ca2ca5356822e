// The vertex format, blend modes, address modes and other small types shared by the renderer,
// its back ends and everything that draws.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quib {

// The one vertex format of the renderer (24 bytes). x, y in design pixels (y grows downwards),
// z = 0 on the screen plane and positive towards the viewer, colour ARGB (alpha in the top byte).
struct RenderVertex {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  uint32_t color = 0;
  float u = 0.0f;
  float v = 0.0f;
};
static_assert(sizeof(RenderVertex) == 24, "RenderVertex is read by the back ends with stride 24");
static_assert(offsetof(RenderVertex, color) == 12 && offsetof(RenderVertex, u) == 16);

// A quad is four vertices: top-left, top-right, bottom-right, bottom-left, drawn as the
// triangles (0, 1, 2) and (0, 2, 3).
inline constexpr uint16_t kQuadIndices[6] = {0, 1, 2, 0, 2, 3};

enum class BlendMode : int { kNone = 0, kAlpha = 1, kAdd = 2, kSum = 3, kMax = 4 };

// Blend factors, numbered as the scripts name them (BlendFactorFromName).
enum BlendFactor : int {
  kBlendZero = 1,
  kBlendOne = 2,
  kBlendSrcColor = 3,
  kBlendInvSrcColor = 4,
  kBlendSrcAlpha = 5,
  kBlendInvSrcAlpha = 6,
  kBlendDestAlpha = 7,
  kBlendInvDestAlpha = 8,
  kBlendDestColor = 9,
  kBlendInvDestColor = 10,
};
// "Leave this factor as it is".
inline constexpr int kBlendKeep = 0x7fffffff;

// Blend equations: 1 add, 2 subtract, 3 reverse subtract, 4 min, 5 max.
enum class BlendEquation : int { kAdd = 1, kSubtract = 2, kReverseSubtract = 3, kMin = 4, kMax = 5 };

// Compare functions of the alpha test: 0 never ... 7 always (7 switches the test off).
inline constexpr int kCompareAlways = 7;

// Cull modes: 1 none, 2 hides counter-clockwise triangles, 3 hides clockwise ones, 4 none.
inline constexpr int kCullNone = 1;
inline constexpr int kCullCounterClockwise = 2;
inline constexpr int kCullClockwise = 3;

// Texture address modes.
enum AddressMode : int { kAddressWrap = 1, kAddressMirror = 2, kAddressClamp = 3, kAddressBorder = 4 };

// Pixel layouts accepted by UpdateTextureRegion; rows are tightly packed.
enum class RegionFormat : int {
  kRGB = 0,   // three bytes R, G, B; alpha becomes 255
  kRGBA = 1,  // four bytes R, G, B, A, passed through
  kAlpha = 2, // one byte: white with that alpha
};

// A row-major 4x4 matrix (m[row][column]) as loaded for the projection.
struct Matrix4 {
  float m[4][4] = {};
};

}  // namespace quib
