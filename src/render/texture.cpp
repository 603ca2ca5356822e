// The texture list: loading and sharing by path, blank textures, references, the collection
// after each frame, shutdown, and the device side around display changes.
#include <algorithm>
#include <memory>

#include "base/engine_config.h"
#include "diag/log.h"
#include "render/render.h"
#include "render/render_internal.h"
#include "render/texture_internal.h"
#include "storage/storage.h"
#include "storage/storage_path.h"

namespace quib {
namespace {

constexpr int kBlankTextureLimit = 16384;

// Owns every listed texture through raw pointers; each is deleted only by DestroyTexture, from
// CollectTextures or ReleaseAllTextures.
std::vector<Texture*>& List() {
  static std::vector<Texture*> list;
  return list;
}

// The device side goes first, while the object is still valid for ForgetTextureInRenderer and the
// back end.
void DestroyTexture(Texture* texture) {
  ReleaseTextureDevice(*texture);
  delete texture;
}

std::vector<Sprite> SpritesFor(std::string_view path, const Texture& texture) {
  // "gfx/hero.png" looks for "gfx/hero.txt". An atlas that parses to no sprites gives an empty
  // list, not the fallback below.
  const std::string atlas = std::string(PathWithoutExtension(path)) + ".txt";
  if (TheStorage().Exists(atlas)) {
    const FileBuffer file = TheStorage().LoadFile(atlas, false);
    if (file) return ParseSpriteAtlas(file.text());
  }
  // With no atlas, or one that could not be loaded, a single sprite "main" covers the picture with
  // its hotspot at the centre: 100x50 gives 50,25.
  return {Sprite{"main", 0, 0, texture.image_width, texture.image_height,
                 texture.image_width / 2, texture.image_height / 2}};
}

// A blank texture's object and device side; null (nothing left behind) when the size is out
// of range or the device refuses.
std::unique_ptr<Texture> MakeBlankTexture(int width, int height, bool has_alpha, bool with_depth,
                                          bool render_target, bool dynamic, bool keep_32_bits) {
  if (width <= 0 || height <= 0 || width > kBlankTextureLimit || height > kBlankTextureLimit) {
    LogPrintf("CreateBlankTexture: size %dx%d out of range", width, height);
    return nullptr;
  }
  // Held by unique_ptr, so an early return below deletes the record.
  auto texture = std::make_unique<Texture>();
  texture->image_width = width;
  texture->image_height = height;
  texture->texture_width = width;
  texture->texture_height = height;
  texture->has_alpha = has_alpha;
  texture->with_depth = with_depth;
  texture->render_target = render_target;
  texture->dynamic = dynamic;
  texture->keep_32_bits = keep_32_bits;
  texture->format = kTextureBlank;
  // Before the renderer exists only the record is made; InitRenderer makes the device side.
  if (RendererInitialized() && !RecreateBlankTextureDevice(*texture)) return nullptr;
  return texture;
}

}  // namespace

const std::vector<Texture*>& TextureList() { return List(); }

Texture* LoadTexture(std::string_view given_path) {
  std::string path = NormalizeAssetPath(given_path);
  // Only a last component without a dot is searched: "hero" becomes "hero.dds" or "hero.png",
  // whichever FindTextureFile finds first.
  if (LastComponent(path).find('.') == std::string_view::npos) {
    path = FindTextureFile(path);
    if (path.empty()) {
      QUIB_ERROR("Can't find texture '%.*s'", static_cast<int>(given_path.size()),
                 given_path.data());
    }
  }
  // Sharing is by exact match of the resolved name, so "hero" and "hero.png" share one texture
  // when the search picked the png.
  for (Texture* texture : List()) {
    if (texture->name == path) {
      texture->reference_count += 1;
      return texture;
    }
  }
  auto texture = std::make_unique<Texture>();
  // Loading sets the name and the image size that SpritesFor uses for its fallback sprite.
  LoadTextureFile(*texture, path);
  texture->sprites = SpritesFor(path, *texture);
  texture->reference_count = 1;
  List().push_back(texture.get());
  return texture.release();
}

Texture* CreateBlankTexture(int width, int height, int hotspot_x, int hotspot_y, bool has_alpha,
                            bool with_depth, bool render_target, bool dynamic,
                            bool keep_32_bits) {
  std::unique_ptr<Texture> texture =
      MakeBlankTexture(width, height, has_alpha, with_depth, render_target, dynamic, keep_32_bits);
  if (!texture) return nullptr;
  LogPrintf("Created blank texture at [%zX], %dx%d pixels %s",
            static_cast<size_t>(texture->native_handle), texture->texture_width,
            texture->texture_height, has_alpha ? "+alpha" : "");
  // The caller's hotspot is used as given, unlike the centred hotspot of a loaded texture without
  // atlas.
  texture->sprites = {Sprite{"main", 0, 0, width, height, hotspot_x, hotspot_y}};
  texture->reference_count = 1;
  List().push_back(texture.get());
  return texture.release();
}

Texture* CreateUnlistedBlankTexture(int width, int height, bool has_alpha, bool dynamic,
                                    bool keep_32_bits) {
  // Not listed and left at reference count 0, so collection, shutdown and display changes never
  // touch it; the caller frees it with DestroyUnlistedTexture.
  return MakeBlankTexture(width, height, has_alpha, false, false, dynamic, keep_32_bits).release();
}

void DestroyUnlistedTexture(Texture* texture) {
  if (texture) DestroyTexture(texture);
}

void RetainTexture(Texture* texture) {
  if (texture) texture->reference_count += 1;
}

void ReleaseTexture(Texture* texture) {
  // Dropping a reference never destroys; the count may reach 0 or below, and destruction waits for
  // CollectTextures.
  if (texture) texture->reference_count -= 1;
}

void CollectTextures() {
  std::vector<Texture*>& list = List();
  // Destroy first, then drop the pointers: the renderer may consult the list meanwhile.
  std::vector<Texture*> dead;
  std::copy_if(list.begin(), list.end(), std::back_inserter(dead),
               [](const Texture* texture) { return texture->reference_count <= 0; });
  if (dead.empty()) return;
  list.erase(std::remove_if(list.begin(), list.end(),
                            [](const Texture* texture) { return texture->reference_count <= 0; }),
             list.end());
  for (Texture* texture : dead) DestroyTexture(texture);
}

void ReleaseAllTextures() {
  std::vector<Texture*> list;
  // The swap empties the list before any texture is destroyed, so code reached during destruction
  // finds no entries.
  list.swap(List());
  int unreleased = 0;
  for (Texture* texture : list) {
    // Textures still referenced are destroyed too; they are only counted for the report.
    if (texture->reference_count > 0) {
      LogPrintf("Texture is not released: %s [ref: %d]", texture->name.c_str(),
                texture->reference_count);
      ++unreleased;
    }
    DestroyTexture(texture);
  }
  if (g_config.dev_mode && unreleased > 0) {
    ShowMessageBox("Unreleased textures",
                   "Some textures were not released properly, see log for details.",
                   MessageBoxIcon::kInformation);
  }
}

void ReleaseDeviceTextures() {
  // Unbinding first keeps no texture bound while its handle is deleted.
  BindTexture(nullptr);
  for (Texture* texture : List()) ReleaseTextureDevice(*texture);
}

void RestoreDeviceTextures() {
  // RebuildTextureDevice reloads named textures from their files and makes nameless ones again as
  // blank textures.
  for (Texture* texture : List()) RebuildTextureDevice(*texture);
}

Texture* FindListedTexture(const void* candidate) {
  for (Texture* texture : List()) {
    // Addresses are only compared, never dereferenced, so a stale or foreign pointer just yields
    // null.
    if (texture == candidate) return texture;
  }
  return nullptr;
}

}  // namespace quib
