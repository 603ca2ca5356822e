// Pixel stores of the software device: colour surfaces (back buffer, textures, render
// targets) and depth buffers. Rows are `pitch` bytes apart; the pitch is wider than a row so
// that code writing rows by their width instead of the pitch shows up at once.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "render/cpu_device/cpu_types.h"

namespace quib::cpu {

class Surface {
 public:
  Surface(int width, int height, Format format);

  int width() const { return width_; }
  int height() const { return height_; }
  Format format() const { return format_; }
  int pitch() const { return pitch_; }
  uint8_t* row(int y) { return pixels_.get() + size_t(y) * size_t(pitch_); }
  const uint8_t* row(int y) const { return pixels_.get() + size_t(y) * size_t(pitch_); }

  // Pixel (x, y) as 8-bit ARGB, and written from 8-bit ARGB (16-bit formats keep each
  // channel's high bits).
  uint32_t pixel(int x, int y) const;
  void setPixel(int x, int y, uint32_t argb);
  void fill(uint32_t argb);
  // Rows [y0, y1) only.
  void fillRows(int y0, int y1, uint32_t argb);

 private:
  int width_, height_;
  Format format_;
  int pitch_;
  struct FreeBytes {
    void operator()(uint8_t* bytes) const { std::free(bytes); }
  };
  // Zeroed by the allocator: the pages of a large surface are only touched when written, so
  // a texture filled from a picture that is handed back as it goes never holds both whole.
  std::unique_ptr<uint8_t[], FreeBytes> pixels_;
};

// 16-bit depth values, one per pixel, 0 nearest.
class DepthBuffer {
 public:
  DepthBuffer(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }
  uint16_t* row(int y) { return values_.data() + size_t(y) * size_t(width_); }
  void fill(float depth);
  // Rows [y0, y1) only.
  void fillRows(int y0, int y1, float depth);

 private:
  int width_, height_;
  std::vector<uint16_t> values_;
};

// Depth in [0, 1] as a 16-bit depth value.
uint16_t DepthToD16(float depth);

// A texture of one level. Lock gives the rectangle's first byte and the row pitch.
class Texture {
 public:
  Texture(int width, int height, Format format, Usage usage, Pool pool);

  int width() const { return surface_.width(); }
  int height() const { return surface_.height(); }
  Format format() const { return surface_.format(); }
  Usage usage() const { return usage_; }
  Pool pool() const { return pool_; }
  bool isRenderTarget() const { return usage_ == Usage::kRenderTarget; }

  // rect null locks the whole level. Fails while locked or for a rectangle outside the level.
  // Draws still queued on the device that made the texture are finished first.
  Result lockRect(const Rect* rect, LockedRect& locked);
  Result unlockRect();
  bool locked() const { return locked_; }

  Surface& surface() { return surface_; }
  const Surface& surface() const { return surface_; }

  // Called before the pixels are handed out for writing (the device finishes its queue).
  void setBeforeLock(std::function<void()> hook) { before_lock_ = std::move(hook); }

 private:
  std::function<void()> before_lock_;
  Surface surface_;
  Usage usage_;
  Pool pool_;
  bool locked_ = false;
};

}  // namespace quib::cpu
