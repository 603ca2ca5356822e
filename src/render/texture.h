// Textures and their sprite atlases. Every GPU texture of the engine is a Texture in one
// list; loaded files are shared by normalised path and reference counted, and a texture
// whose count fell to 0 is destroyed by the next CollectTextures (after the frame), never
// while a queued batch still uses it. Main thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "render/render_backend.h"

namespace quib {

// A named rectangle of a texture, in texture pixels with the origin top-left.
struct Sprite {
  std::string name;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int hotspot_x = 0;
  int hotspot_y = 0;
};

enum TextureFormat : int {
  kTextureDds = 0,
  kTexturePng = 1,
  kTextureJpg = 2,
  kTextureTga = 3,
  kTextureBmp = 4,
  kTextureBlank = 6,
};

struct Texture {
  std::string name;  // normalised storage path with extension; empty for blank textures
  int reference_count = 0;
  int texture_width = 0;  // allocated size (after padding or device rounding)
  int texture_height = 0;
  int image_width = 0;  // the picture's size
  int image_height = 0;
  int64_t bytes = 0;  // estimated GPU memory
  bool has_alpha = false;
  bool with_depth = false;
  bool render_target = false;
  bool dynamic = false;
  bool keep_32_bits = false;
  int format = kTextureBlank;
  std::vector<Sprite> sprites;
  NativeHandle native_handle = 0;  // 0 while released
  NativeHandle render_buffer = 0;  // render target of the back end, 0 unless one
};

struct SpriteRect {
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
  float width = 0, height = 0;
  float hotspot_x = 0, hotspot_y = 0;
};

// Loads path (with or without extension) and takes a reference. Fatal when no file is found
// or its format is unknown.
Texture* LoadTexture(std::string_view path);
// A texture without picture, for render targets, video frames and the like, with the single
// sprite "main"; takes a reference. Null when the device cannot make it.
Texture* CreateBlankTexture(int width, int height, int hotspot_x, int hotspot_y, bool has_alpha,
                            bool with_depth, bool render_target, bool dynamic, bool keep_32_bits);
// Adds or drops one reference (null is ignored).
void RetainTexture(Texture* texture);
void ReleaseTexture(Texture* texture);
// Destroys every listed texture whose reference count is 0 or less.
void CollectTextures();
// Shutdown: reports ("Texture is not released: ...") and destroys every texture.
void ReleaseAllTextures();
// Display changes: free, then rebuild, the GPU side of every listed texture.
void ReleaseDeviceTextures();
void RestoreDeviceTextures();
// The listed texture whose address is candidate, or null (checks handles from scripts).
Texture* FindListedTexture(const void* candidate);
const std::vector<Texture*>& TextureList();

// Textures kept outside the list (glyph caches): made, released and rebuilt by their owners.
Texture* CreateUnlistedBlankTexture(int width, int height, bool has_alpha, bool dynamic,
                                    bool keep_32_bits);
void DestroyUnlistedTexture(Texture* texture);
void ReleaseTextureDevice(Texture& texture);
bool RecreateBlankTextureDevice(Texture& texture);

const Sprite* FindSprite(const Texture* texture, std::string_view name);
// The sprite's texture coordinates, size and hotspot, cut by a pending crop (which is then
// used up). Fatal when the sprite is missing.
SpriteRect GetSpriteRect(const Texture* texture, std::string_view name);
// A sprite's rectangle kept by a drawer that shows the same sprite frame after frame, made
// for one texture at one allocated size. Its owner empties it (= {}) whenever it changes the
// texture or the sprite name.
struct SpriteRectCache {
  const Texture* texture = nullptr;  // null: empty
  int texture_width = 0;
  int texture_height = 0;
  SpriteRect rect;
};
namespace sprite_detail {
// A crop set and not yet used up (see SetSpriteCrop).
extern bool g_crop_pending;
// GetSpriteRect(cache, ...) when the cache cannot answer.
SpriteRect LookUpSpriteRect(SpriteRectCache& cache, const Texture* texture,
                            std::string_view name);
}  // namespace sprite_detail
// GetSpriteRect, looked up again only when the cache was made for another texture or texture
// size. With a crop pending the rectangle is cut (the crop used up) and not kept.
inline SpriteRect GetSpriteRect(SpriteRectCache& cache, const Texture* texture,
                                std::string_view name) {
  if (texture && !sprite_detail::g_crop_pending && cache.texture == texture &&
      cache.texture_width == texture->texture_width &&
      cache.texture_height == texture->texture_height) {
    return cache.rect;
  }
  return sprite_detail::LookUpSpriteRect(cache, texture, name);
}
// A one-shot crop for the next GetSpriteRect.
void SetSpriteCrop(int x, int y, int width, int height);
// path + ".dds", ".png", ".jpg", ".tga" or ".bmp", whichever exists first; empty if none.
std::string FindTextureFile(std::string_view path);
// "dds" 0, "png" 1, "jpg" 2, "tga" 3, "bmp" 4 in any case; 6 otherwise.
int TextureFormatFromExtension(std::string_view extension);
// Parses a sprite atlas file: one sprite per line (name x y width height hotspot_x
// hotspot_y); lines without all seven values are skipped.
std::vector<Sprite> ParseSpriteAtlas(std::string_view text);

}  // namespace quib
