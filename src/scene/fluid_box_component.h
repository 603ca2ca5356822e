// FluidBoxComponent: a resizable frame drawn from nine sprites of one texture (corners, edges
// and middle). The corners keep their size; the middle column stretches horizontally and the
// middle row vertically, each as one quad. The sprite "area" gives the natural (and smallest)
// size and where drawing starts. The frame can be mirrored on either axis.
#pragma once

#include "scene/fitted_component.h"

namespace quib {

struct Texture;

struct FluidBoxCell {
  float sprite_width = 0;
  float sprite_height = 0;
  float drawn_width = 0;
  float drawn_height = 0;
  float stretch_x = 1;
  float stretch_y = 1;
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};

class FluidBoxComponent : public FittedComponent {
 public:
  static constexpr char kLuaClassName[] = "FluidBoxComponent";
  static const LuaMethod<FluidBoxComponent> kLuaMethods[];

  FluidBoxComponent();
  ~FluidBoxComponent() override;

  void registerLuaMethods(lua_State* state) override;
  void setupFromTable(lua_State* state) override;

  // column 0 left .. 2 right, row 0 top .. 2 bottom.
  const FluidBoxCell& cell(int column, int row) const { return cells_[column][row]; }
  float areaWidth() const { return area_width_; }
  float areaHeight() const { return area_height_; }
  float areaOffsetX() const { return area_offset_x_; }
  float areaOffsetY() const { return area_offset_y_; }
  const Texture* texture() const { return texture_; }

  int luaSetCenterPosition(lua_State* state);

 protected:
  void draw(const NodeTransform& transform, float alpha) override;
  // The nine-slice layout.
  void afterResize() override { layoutCells(); }
  const char* fitErrorPrefix() const override { return "fluid_box"; }

 private:
  void readCells();
  void readArea(float& hotspot_x, float& hotspot_y);
  // Stretches the middle column and row to the size (never below the area) and sizes the
  // drawn quads.
  void layoutCells();

  Texture* texture_ = nullptr;
  FluidBoxCell cells_[3][3];
  float area_width_ = 0;
  float area_height_ = 0;
  float area_offset_x_ = 0;
  float area_offset_y_ = 0;
  bool mirror_x_ = false;
  bool mirror_y_ = false;
};

}  // namespace quib
