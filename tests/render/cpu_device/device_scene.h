// Small scenes for the software device tests: a device whose projection maps vertex x, y to
// pixel coordinates, and helpers to fill textures and draw quads and triangles.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "render/cpu_device/cpu_device.h"

namespace quib::cpu::testing {

// Speed settings a scene runs under; every mode must give the same picture.
struct DeviceMode {
  const char* name;
  bool fast_paths;
  bool simd;
  int threads;
};
const std::vector<DeviceMode>& AllModes();

// x, y in pixels -> clip space with w = 1; z passes through as depth.
Matrix PixelProjection(int width, int height);

std::unique_ptr<Device> OpenDevice(int width, int height, Format format = Format::kA8R8G8B8,
                                   bool depth = false, const DeviceMode* mode = nullptr);

// A texture filled row by row from argb words (converted to the format, rows by the pitch).
std::shared_ptr<Texture> MakeTexture(Device& device, int width, int height, Format format,
                                     const std::vector<uint32_t>& argb);
// Same, with raw 16-bit texel values.
std::shared_ptr<Texture> MakeTexture16(Device& device, int width, int height, Format format,
                                       const std::vector<uint16_t>& texels);

struct QuadCorners {
  float x0, y0, x1, y1;
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
  float z = 0;
};
// Corners top-left, top-right, bottom-right, bottom-left as triangles (0,1,2), (0,2,3).
Result DrawQuad(Device& device, const QuadCorners& q, uint32_t color);
Result DrawTriangles(Device& device, const std::vector<Vertex>& vertices, const std::vector<uint16_t>& indices);

void SetBlend(Device& device, uint32_t src, uint32_t dest, uint32_t op = kBlendOpAdd);

}  // namespace quib::cpu::testing
