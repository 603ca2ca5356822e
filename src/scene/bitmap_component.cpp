/*
 * Draws one named sprite of a texture and lets scripts swap the bitmap or set a crop.
 * setupFromTable loads the texture named by "bitmap" under briefly changed renderer flags and
 * takes size and centre from the sprite; draw passes the cached sprite rectangle and any crop to
 * DrawSprite. texture_ belongs to the component: a replacement releases the old texture only after
 * the new one has loaded, and the destructor releases the last one.
 */
#include "scene/bitmap_component.h"

#include <algorithm>

#include "diag/log.h"
#include "render/render.h"
#include "render/texture.h"

namespace quib {
namespace {
void (*g_bitmap_loaded_hook)() = nullptr;
}  // namespace

void SetBitmapLoadedHook(void (*hook)()) { g_bitmap_loaded_hook = hook; }

const LuaMethod<BitmapComponent> BitmapComponent::kLuaMethods[] = {
    {"change_bitmap", &BitmapComponent::luaChangeBitmap},
    {"set_crop", &BitmapComponent::luaSetCrop},
    {"disable_crop", &BitmapComponent::luaDisableCrop},
    {nullptr, nullptr},
};

BitmapComponent::BitmapComponent() { id_ = "bitmap"; }

BitmapComponent::~BitmapComponent() {
  if (texture_) ReleaseTexture(texture_);
}

void BitmapComponent::registerLuaMethods(lua_State* state) {
  VisualComponent::registerLuaMethods(state);
  LuaMethodGroup<BitmapComponent>::Register(state);
}

void BitmapComponent::setupFromTable(lua_State* state) {
  VisualComponent::setupFromTable(state);
  RendererState& renderer = TheRenderer();
  // Both flags are saved so that the changes apply only to this load.
  bool saved_dither = renderer.dither_16bit;
  bool saved_tex_16bit = renderer.tex_16bit;
  if (LuaTableGetBoolean(state, "dither_16_bit")) renderer.dither_16bit = true;
  if (auto bitmap = LuaTableGetString(state, "bitmap")) {
    // Any alpha test other than always turns 16-bit textures off for this load.
    if (alphaTestFunction() != kCompareAlways) renderer.tex_16bit = false;
    Texture* loaded = nullptr;
    // On a throwing load the flags are restored before the exception goes on.
    try {
      loaded = LoadTexture(*bitmap);
    } catch (...) {
      renderer.dither_16bit = saved_dither;
      renderer.tex_16bit = saved_tex_16bit;
      throw;
    }
    // Releasing after the load means a failed load leaves the previous texture in place.
    if (texture_) ReleaseTexture(texture_);
    texture_ = loaded;
    bitmap_ = *bitmap;
  }
  renderer.dither_16bit = saved_dither;
  renderer.tex_16bit = saved_tex_16bit;
  if (auto sprite = LuaTableGetString(state, "sprite")) sprite_ = *sprite;
  // Fatal when neither this table nor an earlier setup supplied a bitmap.
  if (!texture_) QUIB_ERROR("BitmapComponent is missing texture definition\n");
  takeSizeFromSprite();
}

void BitmapComponent::takeSizeFromSprite() {
  sprite_rect_ = {};
  SpriteRect rect = GetSpriteRect(texture_, sprite_);
  setSize(rect.width, rect.height);
  setCenter(rect.hotspot_x, rect.hotspot_y);
}

void BitmapComponent::draw(const NodeTransform& t, float alpha) {
  if (!texture_) return;
  if (crop_enabled_) {
    // A negative crop y is raised to 0; every value is truncated to whole pixels.
    SetSpriteCrop(static_cast<int>(crop_x_), static_cast<int>(std::max(crop_y_, 0.0f)),
                  static_cast<int>(crop_width_), static_cast<int>(crop_height_));
  }
  DrawSprite(sprite_rect_, texture_, sprite_, t.x, t.y, 0, t.angle, alpha, t.scale_x, t.scale_y,
             color());
}

int BitmapComponent::luaChangeBitmap(lua_State* state) {
  std::string path = LuaArgString(state);
  int sprite_type = lua_type(state, 3);
  // The sprite falls back to "main" when the third argument is not a string or number, and it
  // changes even if the bitmap stays the same.
  sprite_ =
      (sprite_type == LUA_TSTRING || sprite_type == LUA_TNUMBER) ? lua_tostring(state, 3) : "main";
  sprite_rect_ = {};
  // When the path is unchanged and a texture exists there is no reload, and size and centre are
  // not taken from the new sprite.
  if (path != bitmap_ || !texture_) {
    Texture* loaded = LoadTexture(path);
    if (texture_) ReleaseTexture(texture_);
    texture_ = loaded;
    bitmap_ = path;
    takeSizeFromSprite();
    if (g_bitmap_loaded_hook) g_bitmap_loaded_hook();
  }
  return 0;
}

int BitmapComponent::luaSetCrop(lua_State* state) {
  // The crop holds from the next draw until disable_crop.
  float x = LuaArgNumber(2, state);
  float y = LuaArgNumber(3, state);
  float width = LuaArgNumber(4, state);
  float height = LuaArgNumber(5, state);
  crop_x_ = x;
  crop_y_ = y;
  crop_width_ = width;
  crop_height_ = height;
  crop_enabled_ = true;
  return 0;
}

int BitmapComponent::luaDisableCrop(lua_State*) {
  crop_enabled_ = false;
  return 0;
}

}  // namespace quib
