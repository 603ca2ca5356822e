/*
 * Sets up the test devices and draws. OpenDevice creates a device with the requested back buffer
 * and installs PixelProjection, so vertex x and y are pixel coordinates. It also turns off culling
 * and lighting, sets linear filtering on sampler 0 and applies a DeviceMode's speed settings when
 * one is given. MakeTexture and MakeTexture16 both go through FilledTexture, which locks the
 * texture and hands each texel's address and row-major index to a writer. DrawQuad and
 * DrawTriangles send indexed triangle lists from caller memory.
 */
#include "device_scene.h"

#include "render/cpu_device/cpu_pixel.h"
#include "render/cpu_device/cpu_span_kernels.h"

namespace quib::cpu::testing {

const std::vector<DeviceMode>& AllModes() {
  static const std::vector<DeviceMode> modes = {
      {"Reference", false, false, 1},
      {"FastScalar", true, false, 1},
      {"FastSimd", true, true, 1},
      {"FastSimdTwoThreads", true, true, 2},
  };
  return modes;
}

// Translation sits in row 3, so the matrix multiplies row vectors. For width 160, x = 0 maps to 0
// * 2/160 - 1 = -1 and x = 160 maps to +1. y is negated so that y = 0 maps to +1, the top.
Matrix PixelProjection(int width, int height) {
  Matrix m{};
  m.m[0][0] = 2.0f / float(width);
  m.m[3][0] = -1.0f;
  m.m[1][1] = -2.0f / float(height);
  m.m[3][1] = 1.0f;
  m.m[2][2] = 1.0f;
  m.m[3][3] = 1.0f;
  return m;
}

std::unique_ptr<Device> OpenDevice(int width, int height, Format format, bool depth, const DeviceMode* mode) {
  PresentParameters pp;
  pp.back_buffer_width = width;
  pp.back_buffer_height = height;
  pp.back_buffer_format = format;
  pp.enable_auto_depth_stencil = depth;
  std::unique_ptr<Device> device;
  // A device that fails to open comes back as nullptr, with none of the settings below applied.
  if (Device::Create(pp, device) != Result::kOk) return nullptr;
  device->setTransform(TransformKind::kProjection, PixelProjection(width, height));
  device->setRenderState(RenderState::kCullMode, kCullNone);
  device->setRenderState(RenderState::kLighting, 0);
  device->setSamplerState(0, SamplerState::kMagFilter, kFilterLinear);
  device->setSamplerState(0, SamplerState::kMinFilter, kFilterLinear);
  // With no mode, the device keeps its own fast-path, SIMD and thread settings.
  if (mode) {
    device->setFastPaths(mode->fast_paths);
    device->setSimd(mode->simd);
    device->setThreads(mode->threads);
  }
  return device;
}

namespace {

// A texture of the format whose texel i is written by put(texel bytes, i).
template <typename Put>
std::shared_ptr<Texture> FilledTexture(Device& device, int width, int height, Format format, Put put) {
  std::shared_ptr<Texture> t;
  // A failed create or lock yields nullptr instead of a texture.
  if (device.createTexture(width, height, format, Usage::kNone, Pool::kManaged, t) != Result::kOk) return nullptr;
  LockedRect locked;
  if (t->lockRect(nullptr, locked) != Result::kOk) return nullptr;
  int bpp = BytesPerPixel(format);
  for (int y = 0; y < height; ++y) {
    // Rows step by the locked pitch, which may exceed width * bpp. The index y * width + x
    // requires the source vector to hold at least width * height entries.
    for (int x = 0; x < width; ++x) put(locked.bits + y * locked.pitch + x * bpp, y * width + x);
  }
  t->unlockRect();
  return t;
}

}  // namespace

std::shared_ptr<Texture> MakeTexture(Device& device, int width, int height, Format format,
                                     const std::vector<uint32_t>& argb) {
  return FilledTexture(device, width, height, format,
                       [&](uint8_t* texel, int i) { StorePixel(texel, format, argb[size_t(i)]); });
}

std::shared_ptr<Texture> MakeTexture16(Device& device, int width, int height, Format format,
                                       const std::vector<uint16_t>& texels) {
  return FilledTexture(device, width, height, format, [&](uint8_t* texel, int i) {
    // Low byte first: 0x1234 is stored as 0x34, then 0x12.
    texel[0] = uint8_t(texels[size_t(i)]);
    texel[1] = uint8_t(texels[size_t(i)] >> 8);
  });
}

Result DrawQuad(Device& device, const QuadCorners& q, uint32_t color) {
  Vertex v[4] = {{q.x0, q.y0, q.z, color, q.u0, q.v0},
                 {q.x1, q.y0, q.z, color, q.u1, q.v0},
                 {q.x1, q.y1, q.z, color, q.u1, q.v1},
                 {q.x0, q.y1, q.z, color, q.u0, q.v1}};
  static const uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};
  return device.drawIndexedPrimitiveUP(PrimitiveType::kTriangleList, 0, 4, 2, kIndices, v, sizeof(Vertex));
}

Result DrawTriangles(Device& device, const std::vector<Vertex>& vertices, const std::vector<uint16_t>& indices) {
  // The triangle count is indices.size() / 3, so one or two trailing indices are ignored.
  return device.drawIndexedPrimitiveUP(PrimitiveType::kTriangleList, 0, unsigned(vertices.size()),
                                       unsigned(indices.size() / 3), indices.data(), vertices.data(),
                                       sizeof(Vertex));
}

void SetBlend(Device& device, uint32_t src, uint32_t dest, uint32_t op) {
  device.setRenderState(RenderState::kAlphaBlendEnable, 1);
  device.setRenderState(RenderState::kSrcBlend, src);
  device.setRenderState(RenderState::kDestBlend, dest);
  device.setRenderState(RenderState::kBlendOp, op);
}

}  // namespace quib::cpu::testing
