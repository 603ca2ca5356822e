// BitmapComponent: draws one sprite of a texture, optionally cropped.
#pragma once

#include <string>

#include "render/texture.h"
#include "scene/visual_component.h"

namespace quib {

// Called after change_bitmap loaded a texture, so the load time does not enter the next
// frame's step (the frame loop installs its timer reset). Null: nothing.
void SetBitmapLoadedHook(void (*hook)());

class BitmapComponent : public VisualComponent {
 public:
  static constexpr char kLuaClassName[] = "BitmapComponent";
  static const LuaMethod<BitmapComponent> kLuaMethods[];

  BitmapComponent();
  ~BitmapComponent() override;

  void registerLuaMethods(lua_State* state) override;
  void setupFromTable(lua_State* state) override;

  const Texture* texture() const { return texture_; }
  const std::string& sprite() const { return sprite_; }
  const std::string& bitmapPath() const { return bitmap_; }

  int luaChangeBitmap(lua_State* state);
  int luaSetCrop(lua_State* state);
  int luaDisableCrop(lua_State* state);

 protected:
  void draw(const NodeTransform& transform, float alpha) override;
  // Width, height and centre from the current sprite.
  void takeSizeFromSprite();

  Texture* texture_ = nullptr;
  std::string sprite_ = "main";
  std::string bitmap_;

 private:
  float crop_x_ = 0;
  float crop_y_ = 0;
  float crop_width_ = 0;
  float crop_height_ = 0;
  bool crop_enabled_ = false;
  // The drawn sprite's rectangle; emptied whenever the texture or the sprite name changes.
  SpriteRectCache sprite_rect_;
};

}  // namespace quib
