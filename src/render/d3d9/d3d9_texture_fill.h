// Pixel conversions of the Direct3D back end: pictures and updated regions written into a
// locked texture level, row by row at the locked pitch.
#pragma once

#include <cstdint>

#include "render/cpu_device/cpu_types.h"
#include "render/render_backend.h"

namespace quib {

// The texture format for a picture or a blank texture.
cpu::Format D3D9TextureFormat(bool sixteen_bit, bool has_alpha);

// Writes the whole picture (RGBA rows) into the locked level of the given format.
void FillLockedFromImage(const TextureUpload& upload, cpu::Format format, const cpu::LockedRect& locked);

// Writes a width x height region of tightly packed pixels in the given region format at the
// locked rectangle. Every pixel becomes B, G, R, A (RGB: alpha 255; RGBA: the four bytes as
// they are; alpha only: white); 16-bit textures keep each channel's high bits.
void FillLockedFromRegion(const uint8_t* pixels, int width, int height, RegionFormat region,
                          cpu::Format format, const cpu::LockedRect& locked);

}  // namespace quib
