/*
 * Surface holds a single zeroed allocation of padded rows, and DepthBuffer holds contiguous 16-bit
 * values that start at 0xFFFF, the farthest depth. Texture wraps one Surface with a lock flag and
 * a hook, and hands out pointers straight into that surface.
 */
#include "render/cpu_device/cpu_surface.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "render/cpu_device/cpu_pixel.h"

namespace quib::cpu {

namespace {

// Rows start on 16-byte boundaries and carry 16 bytes of slack.
int PitchFor(int width, Format format) {
  int row_bytes = width * BytesPerPixel(format);
  // For example, 10 pixels of a 4-byte format take 40 bytes, which round up to 48, plus 16 gives a
  // pitch of 64.
  return ((row_bytes + 15) & ~15) + 16;
}

}  // namespace

Surface::Surface(int width, int height, Format format)
    : width_(width),
      height_(height),
      format_(format),
      pitch_(PitchFor(width, format)),
      pixels_(static_cast<uint8_t*>(std::calloc(std::max<size_t>(size_t(pitch_) * size_t(height), 1), 1))) {
  if (!pixels_) throw std::bad_alloc();
}

uint32_t Surface::pixel(int x, int y) const {
  return LoadPixel(row(y) + x * BytesPerPixel(format_), format_);
}

void Surface::setPixel(int x, int y, uint32_t argb) {
  StorePixel(row(y) + x * BytesPerPixel(format_), format_, argb);
}

void Surface::fill(uint32_t argb) { fillRows(0, height_, argb); }

void Surface::fillRows(int y0, int y1, uint32_t argb) {
  int bpp = BytesPerPixel(format_);
  if (y0 >= y1 || width_ == 0) return;
  uint8_t* first = row(y0);
  // The first row is converted pixel by pixel, and the other rows are byte copies of it.
  for (int x = 0; x < width_; ++x) StorePixel(first + x * bpp, format_, argb);
  for (int y = y0 + 1; y < y1; ++y) std::copy(first, first + width_ * bpp, row(y));
}

DepthBuffer::DepthBuffer(int width, int height)
    : width_(width), height_(height), values_(size_t(width) * size_t(height), 0xFFFF) {}

void DepthBuffer::fill(float depth) { fillRows(0, height_, depth); }

void DepthBuffer::fillRows(int y0, int y1, float depth) {
  if (y0 >= y1) return;
  // Depth rows are exactly width apart, so row(y1) is one past the range; at y1 == height it is
  // the vector's end.
  std::fill(row(y0), row(y1), DepthToD16(depth));
}

uint16_t DepthToD16(float depth) {
  // Negative values and NaN map to 0; for example, 0.5 becomes lround(32767.5) = 32768.
  if (!(depth > 0.0f)) return 0;
  if (depth >= 1.0f) return 0xFFFF;
  return uint16_t(std::lround(double(depth) * 65535.0));
}

Texture::Texture(int width, int height, Format format, Usage usage, Pool pool)
    : surface_(width, height, format), usage_(usage), pool_(pool) {}

Result Texture::lockRect(const Rect* rect, LockedRect& locked) {
  if (locked_) return Result::kInvalidCall;
  // Runs before the rectangle is validated, so it runs even for a rejected rectangle.
  if (before_lock_) before_lock_();
  Rect r = rect ? *rect : Rect{0, 0, width(), height()};
  if (r.left < 0 || r.top < 0 || r.right > width() || r.bottom > height() || r.left > r.right ||
      r.top > r.bottom) {
    return Result::kInvalidCall;
  }
  locked_ = true;
  locked.pitch = surface_.pitch();
  // Points into the surface itself, and empty rectangles (left == right) are accepted.
  locked.bits = surface_.row(r.top) + r.left * BytesPerPixel(format());
  return Result::kOk;
}

Result Texture::unlockRect() {
  if (!locked_) return Result::kInvalidCall;
  locked_ = false;
  return Result::kOk;
}

}  // namespace quib::cpu
