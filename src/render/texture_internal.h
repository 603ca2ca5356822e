// Shared between the texture modules: the device side of textures and file loading.
#pragma once

#include <string_view>

#include "render/image/surface.h"
#include "render/texture.h"

namespace quib {

// The estimated GPU memory of a texture of width x height on the current back end.
int64_t TextureMemoryEstimate(int width, int height, bool has_alpha);

// Pads the picture in place to power-of-two sides (transparent black), its last column and
// row repeated once into the padding; its own pixel array grows without a second copy where
// the allocator allows. False (picture unchanged) when memory ran out or the size is too big.
bool PadToPowerOfTwo(Surface& surface);
int RoundUpToPowerOfTwo(int value);

// Makes the device texture from the picture, which it consumes (padded in place when the
// settings ask for it). Without an initialised renderer only the sizes are set; the device
// side is made at InitRenderer.
void CreateTextureDevice(Texture& texture, Surface&& surface);

// Decodes the file at path (normalised, with extension) and its separate alpha image into the
// texture's device side; name and format are set. Fatal for an unknown format, a decoding
// failure or an alpha image of another size.
void LoadTextureFile(Texture& texture, std::string_view path);

// Gives the texture a device side again: its file reloaded, or a blank one made.
void RebuildTextureDevice(Texture& texture);

// The file's extension (after the last '.' of the last path component) and the path without
// it; an empty extension when there is no such '.'.
std::string_view PathExtension(std::string_view path);
std::string_view PathWithoutExtension(std::string_view path);

}  // namespace quib
