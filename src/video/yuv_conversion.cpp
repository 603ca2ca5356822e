/*
 * Converts decoded planar Y'CbCr pictures to packed 8-bit RGB using integers only. MakeTables
 * computes each component's scaled contribution once per byte value. ConvertYuvPixel sums table
 * entries, and Clamp13 scales each sum back to a byte. ConvertYuvToRgb walks the visible rectangle
 * and maps each luma position to its subsampled chroma sample.
 */
#include "video/yuv_conversion.h"

namespace quib {
namespace {

int FixedPoint(double coefficient, int offset) {
  return static_cast<int>(coefficient * static_cast<double>(offset));
}

// Luma entries are offset by 16 and chroma entries by 128, so y=16 with u=v=128 gives all-zero
// terms and the pixel (0, 0, 0).
YuvTables MakeTables() {
  YuvTables tables{};
  for (int i = 0; i < 256; ++i) {
    tables.y[i] = FixedPoint(9535.988, i - 16);
    tables.rv[i] = FixedPoint(13074.932, i - 128);
    tables.gu[i] = FixedPoint(3203.572, i - 128);
    tables.gv[i] = FixedPoint(6660.596, i - 128);
    tables.bu[i] = FixedPoint(16531.956, i - 128);
  }
  return tables;
}

// Sums below zero give 0, and sums from 1<<21 up give 255, because 1<<21 shifted right by 13 is
// 256. For example, a sum of 1<<20 gives 128.
inline uint8_t Clamp13(int sum) {
  if (sum < 0) return 0;
  if (sum >= (1 << 21)) return 255;
  return static_cast<uint8_t>(sum >> 13);
}

}  // namespace

const YuvTables& TheYuvTables() {
  static const YuvTables tables = MakeTables();
  return tables;
}

RgbPixel ConvertYuvPixel(const YuvTables& t, int y, int u, int v) {
  const int luma = t.y[y];
  return {Clamp13(luma + t.rv[v]), Clamp13(luma - t.gu[u] - t.gv[v]), Clamp13(luma + t.bu[u])};
}

void ConvertYuvToRgb(const YuvPicture& picture, int width, int height, uint8_t* out,
                     size_t out_stride) {
  const YuvTables& tables = TheYuvTables();
  const YuvPlane& luma = picture.planes[0];
  const YuvPlane& cb = picture.planes[1];
  const YuvPlane& cr = picture.planes[2];
  for (int row = 0; row < height; ++row) {
    const int source_row = picture.picture_y + row;
    const int chroma_row = source_row >> picture.y_shift;
    // The stride product is signed, so a negative stride walks rows backward from data.
    const uint8_t* y_line = luma.data + luma.stride * source_row;
    const uint8_t* u_line = cb.data + cb.stride * chroma_row;
    const uint8_t* v_line = cr.data + cr.stride * chroma_row;
    uint8_t* target = out + out_stride * static_cast<size_t>(row);
    for (int column = 0; column < width; ++column) {
      const int source_column = picture.picture_x + column;
      const int chroma_column = source_column >> picture.x_shift;
      RgbPixel pixel = ConvertYuvPixel(tables, y_line[source_column], u_line[chroma_column],
                                       v_line[chroma_column]);
      target[0] = pixel.r;
      target[1] = pixel.g;
      target[2] = pixel.b;
      target += 3;
    }
  }
}

}  // namespace quib
