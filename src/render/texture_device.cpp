// The device side of textures: padding, creation from pictures, blank textures, memory
// estimates and release.
#include <algorithm>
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

std::unique_ptr<Surface> PadToPowerOfTwo(const Surface& surface) {
  const int width = RoundUpToPowerOfTwo(surface.width);
  const int height = RoundUpToPowerOfTwo(surface.height);
  if (width == surface.width && height == surface.height) return nullptr;
  std::unique_ptr<Surface> padded = CopySurfaceResized(surface, width, height);
  if (!padded) return nullptr;
  const int w = surface.width;
  const int h = surface.height;
  uint8_t* pixels = padded->pixels;
  const size_t row_bytes = static_cast<size_t>(width) * 4;
  if (width > w) {
    for (int y = 0; y < h; ++y) {
      uint8_t* row = pixels + y * row_bytes;
      std::memcpy(row + static_cast<size_t>(w) * 4, row + static_cast<size_t>(w - 1) * 4, 4);
    }
  }
  if (height > h) {
    const size_t copied = static_cast<size_t>(std::min(w + 1, width)) * 4;
    std::memcpy(pixels + h * row_bytes, pixels + (h - 1) * row_bytes, copied);
  }
  return padded;
}

void CreateTextureDevice(Texture& texture, const Surface& surface) {
  const RendererState& r = TheRenderer();
  texture.image_width = surface.width;
  texture.image_height = surface.height;
  texture.has_alpha = surface.has_alpha;
  texture.render_buffer = 0;
  std::unique_ptr<Surface> padded;
  if (r.tex_force_power_of_2) padded = PadToPowerOfTwo(surface);
  const Surface& picture = padded ? *padded : surface;
  texture.texture_width = picture.width;
  texture.texture_height = picture.height;
  RenderBackend* backend = ActiveBackend();
  if (!backend || !picture.pixels) return;

  TextureUpload upload;
  upload.image = ImageView{picture.pixels, picture.width, picture.height, picture.has_alpha};
  upload.sixteen_bit = r.tex_16bit && !texture.keep_32_bits;
  upload.dither = r.dither_16bit;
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
