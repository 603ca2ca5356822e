/*
 * Turns an RGBA picture into one 16-bit value per pixel, in 5-6-5 or 4-4-4-4 layout. PackPixels
 * sizes the result with PixelCount and gets its source bytes from SourcePixels. Those bytes are
 * either the caller's pixels or a scratch copy dithered by DitherPixels. A per-format lambda then
 * packs each 4-byte pixel. DitherPixels reads lookup tables that Tables() builds on first use and
 * shares with every later call.
 */
#include "render/pixel_convert.h"

#include <array>

namespace quib {
namespace {

// Quantisation per bit count: the largest value at or below the byte whose low (8 - bits)
// bits are zero, so the quantised value keeps exactly the bits the 16-bit pixel stores.
// Halves and quarters of every error. Built once.
struct DitherTables {
  // Indexed by bit count 1 to 8; row 0 is never filled and stays all zero. Example: 5 bits turns
  // 203 (11001011) into 200 (11001000).
  std::array<std::array<uint8_t, 256>, 9> quantised{};
  std::array<uint8_t, 256> half{};
  std::array<uint8_t, 256> quarter{};

  DitherTables() {
    for (int bits = 1; bits <= 8; ++bits) {
      for (int value = 0; value < 256; ++value) {
        quantised[bits][value] = static_cast<uint8_t>((value >> (8 - bits)) << (8 - bits));
      }
    }
    // Quantising never raises a value, so an error is always 0 to 255 and can index these tables.
    for (int error = 0; error < 256; ++error) {
      half[error] = static_cast<uint8_t>(error / 2);
      quarter[error] = static_cast<uint8_t>(error / 4);
    }
  }
};

const DitherTables& Tables() {
  static const DitherTables tables;
  return tables;
}

// Clamps at 255, because adding diffused error to a bright neighbour would otherwise wrap around
// to a dark value.
void AddSaturated(uint8_t& value, uint8_t amount) {
  const int sum = value + amount;
  value = static_cast<uint8_t>(sum > 255 ? 255 : sum);
}

// Zero for a null or empty picture, so callers return an empty result without reading pixels. The
// product is taken in size_t.
size_t PixelCount(const ImageView& image) {
  return image.pixels && image.width > 0 && image.height > 0
             ? static_cast<size_t>(image.width) * image.height
             : 0;
}

// The picture's pixels, or a dithered copy of them in scratch.
const uint8_t* SourcePixels(const ImageView& image, bool dither, const int bits[4],
                            std::vector<uint8_t>& scratch) {
  if (!dither) return image.pixels;
  // The copy is dithered, so the caller's picture never changes.
  scratch.assign(image.pixels, image.pixels + PixelCount(image) * 4);
  DitherPixels(scratch.data(), image.width, image.height, bits);
  return scratch.data();
}

// One 16-bit value per pixel from pack(R, G, B, A bytes), dithered first when asked.
template <typename Pack>
std::vector<uint16_t> PackPixels(const ImageView& image, bool dither, const int bits[4], Pack pack) {
  const size_t count = PixelCount(image);
  std::vector<uint16_t> result(count);
  // Returning here keeps SourcePixels from copying out of a null pointer.
  if (count == 0) return result;
  std::vector<uint8_t> scratch;
  const uint8_t* p = SourcePixels(image, dither, bits, scratch);
  for (size_t i = 0; i < count; ++i, p += 4) result[i] = static_cast<uint16_t>(pack(p));
  return result;
}

}  // namespace

void DitherPixels(uint8_t* rgba, int width, int height, const int bits[4]) {
  const DitherTables& tables = Tables();
  for (int channel = 0; channel < 4; ++channel) {
    const int channel_bits = bits[channel];
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        uint8_t& value = rgba[(static_cast<size_t>(y) * width + x) * 4 + channel];
        // Zero bits clears the channel; 5-6-5's alpha entry is 0, so the scratch alpha becomes 0.
        if (channel_bits <= 0) {
          value = 0;
          continue;
        }
        if (channel_bits >= 8) continue;
        const uint8_t old = value;
        value = tables.quantised[channel_bits][old];
        // Example: 203 at 5 bits leaves error 3. The right neighbour gains 1, and the pixels below
        // and below-left gain 0 each.
        const int error = old - value;
        // The rightmost pixel's share of the error is dropped. The neighbour is quantised later in
        // the scan, so it carries the error.
        if (x + 1 < width) AddSaturated(rgba[(static_cast<size_t>(y) * width + x + 1) * 4 + channel],
                                        tables.half[error]);
        if (y + 1 < height) {
          const size_t below = (static_cast<size_t>(y + 1) * width + x) * 4 + channel;
          if (x > 0) AddSaturated(rgba[below - 4], tables.quarter[error]);
          AddSaturated(rgba[below], tables.quarter[error]);
        }
      }
    }
  }
}

std::vector<uint16_t> ConvertTo565(const ImageView& image, bool dither) {
  static constexpr int kBits[4] = {5, 6, 5, 0};
  return PackPixels(image, dither, kBits, [](const uint8_t* p) {
    // Keeps the top bits of each byte: (255, 128, 0) packs to 0xF800 | 0x0400 | 0 = 0xFC00.
    return (p[0] >> 3) << 11 | (p[1] >> 2) << 5 | (p[2] >> 3);
  });
}

std::vector<uint16_t> ConvertTo4444(const ImageView& image, bool dither, Order4444 order) {
  static constexpr int kBits[4] = {4, 4, 4, 4};
  return PackPixels(image, dither, kBits, [order](const uint8_t* p) {
    const int r = p[0] >> 4, g = p[1] >> 4, b = p[2] >> 4, a = p[3] >> 4;
    return order == Order4444::kRGBA ? r << 12 | g << 8 | b << 4 | a : a << 12 | r << 8 | g << 4 | b;
  });
}

}  // namespace quib
