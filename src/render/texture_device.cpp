// The device side of textures: padding, creation from pictures, blank textures, memory
// estimates and release.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "diag/log.h"
#include "render/render.h"
#include "render/render_internal.h"
#include "render/texture_internal.h"

namespace quib {
namespace {

// The statistics count each live device texture once.
void CountTexture(Texture& texture) {
  texture.bytes = TextureMemoryEstimate(texture.texture_width, texture.texture_height,
                                        texture.has_alpha);
  RendererState& r = TheRenderer();
  r.textures_allocated += 1;
  r.texture_bytes += texture.bytes;
}

}  // namespace

int RoundUpToPowerOfTwo(int value) {
  int result = 1;
  while (result < value && result < (1 << 30)) result <<= 1;
  return result;
}

int64_t TextureMemoryEstimate(int width, int height, bool has_alpha) {
  const RendererState& r = TheRenderer();
  const int64_t w = width;
  const int64_t h = height;
  const int64_t bytes_per_pixel = r.tex_16bit ? 2 : (has_alpha ? 4 : 3);
  const RenderBackend* backend = TheRenderBackend();
  const bool opengl = backend ? backend->kind() == BackendKind::kOpenGL : r.use_opengl;
  if (opengl || !r.tex_force_dxt) return bytes_per_pixel * w * h;
  // Compressed textures: blocks of 4 x 4, one or half a byte per pixel.
  const int64_t bw = (w + 3) / 4 * 4;
  const int64_t bh = (h + 3) / 4 * 4;
  return has_alpha ? bw * bh : bw * bh / 2;
}

namespace {

// Grows the picture's own pixel array to width x height rows in place where its allocator
// allows (a large block is remapped, not copied), else into a new array; the old rows stay
// at the old row length. False when memory ran out (the picture is unchanged).
bool GrowPixelArray(Surface& surface, int width, int height) {
  const size_t bytes = SurfaceByteCount(width, height);
  if (surface.owns_pixels && surface.free_pixels == std::free) {
    auto* grown = static_cast<uint8_t*>(std::realloc(surface.pixels, bytes));
    if (!grown) return false;
    surface.pixels = grown;
    return true;
  }
  auto* pixels = static_cast<uint8_t*>(std::malloc(bytes));
  if (!pixels) return false;
  std::memcpy(pixels, surface.pixels, surface.byteCount());
  const bool has_alpha = surface.has_alpha;
  ClearSurface(surface);
  surface.pixels = pixels;
  surface.free_pixels = std::free;
  surface.owns_pixels = true;
  surface.has_alpha = has_alpha;
  return true;
}

}  // namespace

bool PadToPowerOfTwo(Surface& surface) {
  const int width = RoundUpToPowerOfTwo(surface.width);
  const int height = RoundUpToPowerOfTwo(surface.height);
  if (width == surface.width && height == surface.height) return true;
  if (!surface.pixels || !SurfaceSizeFits(width, height)) return false;
  const int w = surface.width;
  const int h = surface.height;
  if (!GrowPixelArray(surface, width, height)) return false;
  uint8_t* pixels = surface.pixels;
  const size_t row_bytes = static_cast<size_t>(width) * 4;
  const size_t old_row_bytes = static_cast<size_t>(w) * 4;
  // Rows move to their longer stride from the last one up, so none is overwritten before it
  // moved; then each row's padding is cleared and its last pixel repeated once.
  for (int y = h - 1; y >= 0; --y) {
    uint8_t* row = pixels + static_cast<size_t>(y) * row_bytes;
    std::memmove(row, pixels + static_cast<size_t>(y) * old_row_bytes, old_row_bytes);
    std::memset(row + old_row_bytes, 0, row_bytes - old_row_bytes);
    if (width > w) std::memcpy(row + old_row_bytes, row + old_row_bytes - 4, 4);
  }
  std::memset(pixels + static_cast<size_t>(h) * row_bytes, 0,
              static_cast<size_t>(height - h) * row_bytes);
  if (height > h) {
    const size_t copied = static_cast<size_t>(std::min(w + 1, width)) * 4;
    std::memcpy(pixels + static_cast<size_t>(h) * row_bytes,
                pixels + static_cast<size_t>(h - 1) * row_bytes, copied);
  }
  surface.width = width;
  surface.height = height;
  return true;
}

void CreateTextureDevice(Texture& texture, Surface&& surface) {
  const RendererState& r = TheRenderer();
  texture.image_width = surface.width;
  texture.image_height = surface.height;
  texture.has_alpha = surface.has_alpha;
  texture.render_buffer = 0;
  // The picture is padded where it lies: the decoded rows and a padded copy are never held
  // together. A picture that cannot grow is used as it is.
  if (r.tex_force_power_of_2) PadToPowerOfTwo(surface);
  const Surface& picture = surface;
  texture.texture_width = picture.width;
  texture.texture_height = picture.height;
  RenderBackend* backend = ActiveBackend();
  if (!backend || !picture.pixels) return;

  TextureUpload upload;
  upload.image = ImageView{picture.pixels, picture.width, picture.height, picture.has_alpha};
  upload.sixteen_bit = r.tex_16bit && !texture.keep_32_bits;
  upload.dither = r.dither_16bit;
  upload.source_disposable = true;  // consumed here
  const NativeTexture created = backend->createTexture(upload);
  if (created.handle == 0) {
    LogPrintf("Texture <%s>: the device could not create a %dx%d texture", texture.name.c_str(),
              picture.width, picture.height);
    return;
  }
  texture.native_handle = created.handle;
  texture.texture_width = created.width;
  texture.texture_height = created.height;
  CountTexture(texture);
}

bool RecreateBlankTextureDevice(Texture& texture) {
  RenderBackend* backend = ActiveBackend();
  if (!backend) return false;
  const RendererState& r = TheRenderer();
  BlankTextureRequest request;
  request.width = texture.texture_width;
  request.height = texture.texture_height;
  request.has_alpha = texture.has_alpha;
  request.render_target = texture.render_target;
  request.dynamic = texture.dynamic;
  request.sixteen_bit = r.tex_16bit && !texture.render_target && !texture.keep_32_bits;
  const NativeTexture created = backend->createBlankTexture(request);
  if (created.handle == 0) return false;
  texture.native_handle = created.handle;
  texture.texture_width = created.width;
  texture.texture_height = created.height;
  if (texture.render_target) {
    texture.render_buffer = backend->createRenderTarget(
        created.handle, created.width, created.height, texture.has_alpha, texture.with_depth);
    if (texture.render_buffer == 0) {
      backend->deleteTexture(created.handle);
      texture.native_handle = 0;
      return false;
    }
  }
  CountTexture(texture);
  return true;
}

void ReleaseTextureDevice(Texture& texture) {
  ForgetTextureInRenderer(&texture);
  RenderBackend* backend = ActiveBackend();
  if (texture.render_buffer != 0) {
    if (backend) backend->releaseRenderTarget(texture.render_buffer);
    texture.render_buffer = 0;
  }
  if (texture.native_handle != 0) {
    RendererState& r = TheRenderer();
    r.textures_allocated -= 1;
    r.texture_bytes -= texture.bytes;
    if (backend) backend->deleteTexture(texture.native_handle);
    texture.native_handle = 0;
    texture.bytes = 0;
  }
}

void RebuildTextureDevice(Texture& texture) {
  ReleaseTextureDevice(texture);
  if (!texture.name.empty()) {
    const std::string path = texture.name;
    LoadTextureFile(texture, path);
  } else if (!RecreateBlankTextureDevice(texture)) {
    LogPrintf("Texture: a %dx%d blank texture could not be made again", texture.texture_width,
              texture.texture_height);
  }
}

void CreateMissingDeviceTextures() {
  for (Texture* texture : TextureList()) {
    if (texture->native_handle == 0) RebuildTextureDevice(*texture);
  }
}

}  // namespace quib
