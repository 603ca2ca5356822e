// Types of the software device: formats, states and results with the numbering of the
// fixed-function pipeline the default back end is written against.
#pragma once

#include <cstdint>

namespace quib::cpu {

// Pixel formats. 32-bit formats are stored as little-endian ARGB words, i.e. the bytes
// B, G, R, A in memory; X8R8G8B8 samples alpha 1.
enum class Format : uint32_t {
  kUnknown = 0,
  kA8R8G8B8 = 21,
  kX8R8G8B8 = 22,
  kR5G6B5 = 23,
  kA4R4G4B4 = 26,
  kD16 = 80,
  kD24S8 = 75,
};

int BytesPerPixel(Format format);
bool IsColorFormat(Format format);
bool HasAlphaChannel(Format format);
const char* FormatName(Format format);

enum class Result {
  kOk,
  kDeviceLost,
  kDeviceNotReset,
  kInvalidCall,
  kOutOfMemory,
  kOutOfVideoMemory,
  kNotAvailable,
  kInvalidDevice,
};
// The error text of a result, as the back end logs it ("D3DERR_DEVICELOST", ...).
const char* ResultName(Result result);

// Render states used by the back end. Values are the render-state numbers of the API the
// back end is written against, so logs and tests can quote them.
enum class RenderState : uint32_t {
  kZEnable = 7,
  kZWriteEnable = 14,
  kAlphaTestEnable = 15,
  kSrcBlend = 19,
  kDestBlend = 20,
  kCullMode = 22,
  kZFunc = 23,
  kAlphaRef = 24,
  kAlphaFunc = 25,
  kAlphaBlendEnable = 27,
  kLighting = 137,
  kColorWriteEnable = 168,
  kBlendOp = 171,
};

enum class SamplerState : uint32_t {
  kAddressU = 1,
  kAddressV = 2,
  kBorderColor = 4,
  kMagFilter = 5,
  kMinFilter = 6,
  kMipFilter = 7,
};

enum class TextureStageState : uint32_t {
  kColorOp = 1,
  kAlphaOp = 4,
};

// Values of the states above.
enum Blend : uint32_t {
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
enum BlendOp : uint32_t {
  kBlendOpAdd = 1,
  kBlendOpSubtract = 2,
  kBlendOpRevSubtract = 3,
  kBlendOpMin = 4,
  kBlendOpMax = 5,
};
enum Compare : uint32_t {
  kCmpNever = 1,
  kCmpLess = 2,
  kCmpEqual = 3,
  kCmpLessEqual = 4,
  kCmpGreater = 5,
  kCmpNotEqual = 6,
  kCmpGreaterEqual = 7,
  kCmpAlways = 8,
};
enum Cull : uint32_t { kCullNone = 1, kCullClockwise = 2, kCullCounterClockwise = 3 };
enum Address : uint32_t { kAddressWrap = 1, kAddressMirror = 2, kAddressClamp = 3, kAddressBorder = 4 };
enum TextureOp : uint32_t { kTextureOpModulate = 4 };
enum Filter : uint32_t { kFilterNone = 0, kFilterPoint = 1, kFilterLinear = 2 };
enum ColorWrite : uint32_t { kWriteRed = 1, kWriteGreen = 2, kWriteBlue = 4, kWriteAlpha = 8, kWriteAll = 15 };

enum class TransformKind { kWorld, kView, kProjection };
enum class PrimitiveType { kTriangleList = 4 };

enum ClearFlags : uint32_t { kClearTarget = 1, kClearZBuffer = 2, kClearStencil = 4 };

// Row-major matrix; points are row vectors multiplied from the left: p' = p * M.
struct Matrix {
  float m[4][4];
  static Matrix Identity();
};
Matrix Multiply(const Matrix& a, const Matrix& b);

// The one vertex layout: position, diffuse colour (ARGB), one texture coordinate.
struct Vertex {
  float x, y, z;
  uint32_t color;
  float u, v;
};
static_assert(sizeof(Vertex) == 24);

struct Rect {
  int left, top, right, bottom;
};

struct LockedRect {
  int pitch = 0;
  uint8_t* bits = nullptr;
};

struct PresentParameters {
  int back_buffer_width = 0;
  int back_buffer_height = 0;
  Format back_buffer_format = Format::kX8R8G8B8;
  int back_buffer_count = 1;
  bool windowed = true;
  bool enable_auto_depth_stencil = false;
  Format auto_depth_stencil_format = Format::kD16;
  // 0: wait for the display's refresh; 1 (immediate): present at once.
  int presentation_interval = 1;
};

enum class Usage : uint32_t { kNone = 0, kRenderTarget = 1, kDynamic = 0x200 };
enum class Pool : uint32_t { kDefault = 0, kManaged = 1 };

}  // namespace quib::cpu
