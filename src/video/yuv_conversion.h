// Integer conversion of decoded Y'CbCr pictures to RGB: ITU-R BT.601 video range in 13-bit
// fixed point, through five tables of 256 entries.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quib {

struct YuvTables {
  int y[256];
  int rv[256];  // R from V
  int gu[256];  // G from U
  int gv[256];  // G from V
  int bu[256];  // B from U
};

// The tables, filled once on first use (the video manager fills them at start).
const YuvTables& TheYuvTables();

struct RgbPixel {
  uint8_t r, g, b;
};
RgbPixel ConvertYuvPixel(const YuvTables& tables, int y, int u, int v);

// One plane of a decoded picture. The stride may be negative (rows stored bottom-up).
struct YuvPlane {
  const uint8_t* data = nullptr;
  ptrdiff_t stride = 0;
  int width = 0;
  int height = 0;
};

// A decoded picture: planes 0 (Y), 1 (Cb), 2 (Cr); the chroma planes are subsampled by
// 2^x_shift horizontally and 2^y_shift vertically (1, 1 for 4:2:0; 1, 0 for 4:2:2; 0, 0 for
// 4:4:4). The visible picture starts at (picture_x, picture_y) from the top-left.
struct YuvPicture {
  YuvPlane planes[3];
  int x_shift = 1;
  int y_shift = 1;
  int picture_x = 0;
  int picture_y = 0;
};

// Converts the width x height picture into three bytes R, G, B per pixel, out_stride bytes
// per output row. The caller guarantees the picture lies inside the planes.
void ConvertYuvToRgb(const YuvPicture& picture, int width, int height, uint8_t* out,
                     size_t out_stride);

}  // namespace quib
