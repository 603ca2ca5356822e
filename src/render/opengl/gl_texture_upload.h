// Turns a picture into the pixel data and formats of one OpenGL texture upload.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <vector>

#include "render/render_backend.h"

namespace quib {

struct GLTexturePixels {
  GLint internal_format = GL_RGBA;
  GLenum format = GL_RGBA;
  GLenum type = GL_UNSIGNED_BYTE;
  const void* data = nullptr;  // the picture itself, or one of the buffers below
  std::vector<uint8_t> bytes;
  std::vector<uint16_t> words;
  size_t byteCount = 0;  // what the upload reads from data
};

// 16 bits: 4-4-4-4 (red in the top nibble) with alpha, 5-6-5 without. 32 bits: R, G, B, A as
// they are with alpha, repacked to R, G, B without. A picture without pixels gives the same
// formats with zero-filled data.
GLTexturePixels PrepareTexturePixels(const ImageView& image, bool sixteen_bit, bool dither);

// Rows of a region update as R, G, B or R, G, B, A bytes: one-byte alpha pixels become
// white with that alpha.
GLTexturePixels PrepareRegionPixels(const uint8_t* pixels, int width, int height,
                                    RegionFormat format);

}  // namespace quib
