/*
 * Manages the lifetime of surface pixel arrays. Every function that replaces a surface's pixels
 * goes through ClearSurface, which frees them only when the surface owns them and has a free
 * function. Borrowed buffers, adopted decoder arrays and calloc'd arrays therefore share one
 * release path. Size checks come before any allocation, and a moved-from surface is always left
 * cleared.
 */
#include "render/image/surface.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace quib {
namespace {

void FreeOwnedPixels(Surface& surface) {
  // Borrowed pixels are only forgotten here, never freed.
  if (surface.owns_pixels && surface.pixels && surface.free_pixels) {
    surface.free_pixels(surface.pixels);
  }
  surface.pixels = nullptr;
  surface.free_pixels = nullptr;
}

}  // namespace

bool SurfaceSizeFits(int width, int height) {
  return width > 0 && height > 0 && width <= kMaxSurfaceSide && height <= kMaxSurfaceSide;
}

bool ImageSizeFits(int width, int height) {
  // The product is taken in 64 bits. For example, 16384 x 8192 passes SurfaceSizeFits, but its
  // 134217728 pixels exceed the 67108864 of kMaxImagePixels, so it is refused.
  return SurfaceSizeFits(width, height) && int64_t{width} * height <= kMaxImagePixels;
}

Surface::~Surface() { FreeOwnedPixels(*this); }

const uint8_t* ReleasePixelPages(const uint8_t* begin, const uint8_t* end) {
  // The page size is read once, and at least 4096 is used even if sysconf reports less or fails.
  static const uintptr_t page = static_cast<uintptr_t>(std::max(::sysconf(_SC_PAGESIZE), 4096L));
  const uintptr_t first = (reinterpret_cast<uintptr_t>(begin) + page - 1) / page * page;
  const uintptr_t last = reinterpret_cast<uintptr_t>(end) / page * page;
  // Example with 4096-byte pages: begin 0x1100 and end 0x5300 give first 0x2000 and last 0x5000,
  // so three pages are released and 0x5000 is returned. A range holding no whole page returns
  // begin, so the next call starts from the same place.
  if (first >= last) return begin;
  // The pages lie wholly inside the caller's own array; its allocator's records are outside.
  if (::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED) != 0) return begin;
  return reinterpret_cast<const uint8_t*>(last);
}

Surface::Surface(Surface&& other) noexcept
    : width(other.width),
      height(other.height),
      pixels(std::exchange(other.pixels, nullptr)),
      has_alpha(other.has_alpha),
      owns_pixels(other.owns_pixels),
      free_pixels(std::exchange(other.free_pixels, nullptr)) {
  // The pixels and free function were already taken, so this frees nothing; it resets the other's
  // size and sets owns_pixels back to true.
  ClearSurface(other);
}

Surface& Surface::operator=(Surface&& other) noexcept {
  if (this != &other) {
    // This surface's own pixels are released before it takes the other's; the self check keeps a
    // self-move from freeing the array it would keep.
    FreeOwnedPixels(*this);
    width = other.width;
    height = other.height;
    pixels = std::exchange(other.pixels, nullptr);
    has_alpha = other.has_alpha;
    owns_pixels = other.owns_pixels;
    free_pixels = std::exchange(other.free_pixels, nullptr);
    ClearSurface(other);
  }
  return *this;
}

void ClearSurface(Surface& surface) {
  FreeOwnedPixels(surface);
  surface.width = 0;
  surface.height = 0;
  surface.has_alpha = false;
  surface.owns_pixels = true;
}

uint8_t* AllocateSurface(Surface& surface, int width, int height, bool has_alpha) {
  if (!SurfaceSizeFits(width, height)) {
    ClearSurface(surface);
    return nullptr;
  }
  const size_t bytes = SurfaceByteCount(width, height);
  // The array is reused only for the same size, since the byte count is then equal; a borrowed
  // buffer reused this way stays borrowed.
  if (surface.pixels && surface.width == width && surface.height == height) {
    std::memset(surface.pixels, 0, bytes);
  } else {
    ClearSurface(surface);
    auto* pixels = static_cast<uint8_t*>(std::calloc(bytes, 1));
    // The surface is already cleared at this point, so a failed calloc leaves it empty.
    if (!pixels) return nullptr;
    surface.pixels = pixels;
    surface.free_pixels = std::free;
    surface.owns_pixels = true;
    surface.width = width;
    surface.height = height;
  }
  surface.has_alpha = has_alpha;
  return surface.pixels;
}

std::unique_ptr<Surface> CopySurfaceResized(const Surface& source, int width, int height) {
  auto copy = std::make_unique<Surface>();
  if (!AllocateSurface(*copy, width, height, source.has_alpha)) return nullptr;
  // A source without pixels yields the zero-filled copy.
  if (!source.pixels) return copy;
  const int rows = std::min(height, source.height);
  // Example: a 100x50 source resized to 80x60 copies 50 rows of 320 bytes each, and the last 10
  // rows stay zero.
  const size_t row_bytes = static_cast<size_t>(std::min(width, source.width)) * 4;
  for (int y = 0; y < rows; ++y) {
    std::memcpy(copy->pixels + SurfaceByteCount(width, y),
                source.pixels + SurfaceByteCount(source.width, y), row_bytes);
  }
  return copy;
}

std::unique_ptr<Surface> CopySurfaceRect(const Surface& source, int left, int top, int right,
                                         int bottom) {
  // The rectangle is clamped to the source: left -5 and right 10 on an 8-wide source become 0 and
  // 8.
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, source.width);
  bottom = std::min(bottom, source.height);
  if (!source.pixels || right <= left || bottom <= top) return nullptr;
  const int width = right - left;
  const int height = bottom - top;
  auto copy = std::make_unique<Surface>();
  if (!AllocateSurface(*copy, width, height, source.has_alpha)) return nullptr;
  for (int y = 0; y < height; ++y) {
    std::memcpy(copy->pixels + SurfaceByteCount(width, y),
                source.pixels + SurfaceByteCount(source.width, top + y) + size_t(left) * 4,
                size_t(width) * 4);
  }
  return copy;
}

uint8_t* BorrowSurfaceBuffer(Surface& surface, int width, int height,
                             std::vector<uint8_t>& shared_buffer) {
  ClearSurface(surface);
  if (!SurfaceSizeFits(width, height)) return nullptr;
  const size_t bytes = SurfaceByteCount(width, height);
  // The buffer only grows, never shrinks, and growing may move data().
  if (shared_buffer.size() < bytes) shared_buffer.resize(bytes);
  surface.pixels = shared_buffer.data();
  surface.owns_pixels = false;
  surface.width = width;
  surface.height = height;
  surface.has_alpha = true;
  return surface.pixels;
}

bool SurfaceFromAlpha(Surface& surface, int width, int height, const uint8_t* alpha) {
  uint8_t* pixels = AllocateSurface(surface, width, height, true);
  if (!pixels) return false;
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  for (size_t i = 0; i < count; ++i) {
    pixels[i * 4 + 0] = 255;
    pixels[i * 4 + 1] = 255;
    pixels[i * 4 + 2] = 255;
    pixels[i * 4 + 3] = alpha[i];
  }
  return true;
}

void AdoptSurfacePixels(Surface& surface, uint8_t* pixels, PixelFree free_pixels, int width,
                        int height, bool has_alpha) {
  // Clearing frees whatever the surface owned before it takes the new array.
  ClearSurface(surface);
  surface.pixels = pixels;
  surface.free_pixels = free_pixels;
  surface.owns_pixels = true;
  surface.width = width;
  surface.height = height;
  surface.has_alpha = has_alpha;
}

}  // namespace quib
