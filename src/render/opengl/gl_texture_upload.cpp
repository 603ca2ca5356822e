/*
 * Builds the formats and pixel data for one glTexImage2D or glTexSubImage2D call. A whole texture
 * takes one of three paths: 16-bit words converted from the picture, 32-bit RGBA that points
 * straight at the picture's own pixels, or RGB repacked from the picture's four bytes per pixel.
 * Region updates pass RGB and RGBA through and widen one-byte alpha to RGBA. data may point into
 * the struct's own vectors. Returning or moving keeps that valid, but a copy of the struct still
 * points at the original's buffer.
 */
#include "render/opengl/gl_texture_upload.h"

#include "render/pixel_convert.h"

namespace quib {

GLTexturePixels PrepareTexturePixels(const ImageView& image, bool sixteen_bit, bool dither) {
  GLTexturePixels out;
  // Multiplying in size_t avoids int overflow, which a 50000x50000 picture would reach.
  const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
  if (sixteen_bit) {
    out.type = image.has_alpha ? GL_UNSIGNED_SHORT_4_4_4_4 : GL_UNSIGNED_SHORT_5_6_5;
    out.internal_format = image.has_alpha ? GL_RGBA4 : GL_RGB5;
    out.format = image.has_alpha ? GL_RGBA : GL_RGB;
    if (image.pixels) {
      out.words = image.has_alpha ? ConvertTo4444(image, dither, Order4444::kRGBA)
                                  : ConvertTo565(image, dither);
    } else {
      out.words.assign(count, 0);
    }
    out.data = out.words.data();
    // Each word is two bytes, so 64x64 pixels give 4096 words and 8192 bytes.
    out.byteCount = out.words.size() * 2;
    return out;
  }
  if (image.has_alpha) {
    out.internal_format = GL_RGBA;
    out.format = GL_RGBA;
    if (image.pixels) {
      // No copy is made, so the picture's pixels must stay alive until the upload has read them.
      out.data = image.pixels;
    } else {
      out.bytes.assign(count * 4, 0);
      out.data = out.bytes.data();
    }
    out.byteCount = count * 4;
    return out;
  }
  out.internal_format = GL_RGB;
  out.format = GL_RGB;
  out.bytes.assign(count * 3, 0);
  if (image.pixels) {
    // Keeps the first three of every four source bytes. For example, pixel 2 reads bytes 8, 9 and
    // 10 and writes bytes 6, 7 and 8.
    for (size_t i = 0; i < count; ++i) {
      out.bytes[i * 3 + 0] = image.pixels[i * 4 + 0];
      out.bytes[i * 3 + 1] = image.pixels[i * 4 + 1];
      out.bytes[i * 3 + 2] = image.pixels[i * 4 + 2];
    }
  }
  out.data = out.bytes.data();
  out.byteCount = count * 3;
  return out;
}

GLTexturePixels PrepareRegionPixels(const uint8_t* pixels, int width, int height,
                                    RegionFormat format) {
  GLTexturePixels out;
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  switch (format) {
    case RegionFormat::kRGB:
      out.format = GL_RGB;
      // The caller's rows are used as they are. type stays GL_UNSIGNED_BYTE and internal_format is
      // not used by a region update.
      out.data = pixels;
      out.byteCount = count * 3;
      break;
    case RegionFormat::kRGBA:
      out.format = GL_RGBA;
      out.data = pixels;
      out.byteCount = count * 4;
      break;
    case RegionFormat::kAlpha:
      out.format = GL_RGBA;
      out.bytes.resize(count * 4);
      // One byte per pixel becomes four. An alpha of 128 gives 255, 255, 255, 128.
      for (size_t i = 0; i < count; ++i) {
        out.bytes[i * 4 + 0] = 255;
        out.bytes[i * 4 + 1] = 255;
        out.bytes[i * 4 + 2] = 255;
        out.bytes[i * 4 + 3] = pixels[i];
      }
      out.data = out.bytes.data();
      out.byteCount = count * 4;
      break;
  }
  return out;
}

}  // namespace quib
