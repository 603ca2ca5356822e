// The engine's in-memory picture: 32-bit R, G, B, A pixels, rows top to bottom without
// padding (screenshots fill it with B, G, R, A bottom-up instead).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace quib {

// Largest width or height of a surface or a decoded image. Together with the four bytes per
// pixel this keeps every byte count well inside size_t and int arithmetic.
inline constexpr int kMaxSurfaceSide = 16384;

// The most pixels one image file may decode to: 8192 x 8192 (256 MiB of RGBA), as large as
// the biggest textures of the hardware class the engine was made for. The README lists it
// with the engine's other limits.
inline constexpr int64_t kMaxImagePixels = int64_t{8192} * 8192;

// True when width x height is a size a surface may have (both sides 1..kMaxSurfaceSide).
bool SurfaceSizeFits(int width, int height);
// True when an image file of that size may be decoded: SurfaceSizeFits and at most
// kMaxImagePixels pixels. Decoders check it before they allocate the picture.
bool ImageSizeFits(int width, int height);
// width x height x 4, for a size that SurfaceSizeFits accepts.
inline size_t SurfaceByteCount(int width, int height) {
  return static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
}

// Frees a pixel array with the allocator that made it.
using PixelFree = void (*)(void*);

struct Surface {
  int width = 0;
  int height = 0;
  uint8_t* pixels = nullptr;
  // The alpha bytes carry information; when false they are 255 (or 0 in freshly allocated
  // surfaces) and a texture may drop them.
  bool has_alpha = false;
  // The surface frees the pixels when cleared or destroyed; false while it borrows a shared
  // scratch buffer.
  bool owns_pixels = true;
  // How owned pixels are freed; null for pixels that are not freed here.
  PixelFree free_pixels = nullptr;

  Surface() = default;
  ~Surface();
  Surface(Surface&& other) noexcept;
  Surface& operator=(Surface&& other) noexcept;
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  size_t byteCount() const { return pixels ? SurfaceByteCount(width, height) : 0; }
};

// Hands the whole memory pages inside [begin, end) of a pixel array back to the system: they
// stop counting towards the process's memory and read as zero from then on. For a picture
// being copied elsewhere that nobody reads again, once its first rows are copied. Returns
// where the next call may begin (the end of the pages handed back, or begin).
const uint8_t* ReleasePixelPages(const uint8_t* begin, const uint8_t* end);

// Width and height 0, has alpha false, owned pixels freed, pixels null, owns true.
void ClearSurface(Surface& surface);

// Makes the surface width x height with zero-filled pixels: the pixel array is reused when the
// size is unchanged, otherwise the old one is freed (if owned) and a new one allocated. Returns
// the pixels, or null (and a cleared surface) when the size is out of range or memory ran out.
uint8_t* AllocateSurface(Surface& surface, int width, int height, bool has_alpha);

// A new zero-filled surface of width x height with the source in its top-left corner, as far
// as both overlap; has alpha as the source. Null when the size is out of range.
std::unique_ptr<Surface> CopySurfaceResized(const Surface& source, int width, int height);

// A new surface holding the part of the source inside left <= x < right, top <= y < bottom,
// after the rectangle is limited to the source. Null for an empty rectangle.
std::unique_ptr<Surface> CopySurfaceRect(const Surface& source, int left, int top, int right,
                                         int bottom);

// Makes the surface use the shared buffer (grown to width x height x 4 bytes when smaller)
// without owning it; has alpha true. Returns the pixels, or null when the size is out of range.
// Growing the buffer moves it: surfaces that borrowed it before must borrow it again.
uint8_t* BorrowSurfaceBuffer(Surface& surface, int width, int height,
                             std::vector<uint8_t>& shared_buffer);

// Makes the surface white (255, 255, 255) with the given alpha bytes (width x height of them);
// has alpha true. Returns false when the size is out of range.
bool SurfaceFromAlpha(Surface& surface, int width, int height, const uint8_t* alpha);

// Hands an owned pixel array of width x height x 4 bytes to the surface (after clearing it).
void AdoptSurfacePixels(Surface& surface, uint8_t* pixels, PixelFree free_pixels, int width,
                        int height, bool has_alpha);

}  // namespace quib
