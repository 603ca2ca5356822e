/*
 * Draws a nine-slice box from a texture whose sprites "lt" through "rb" form a 3x3 grid and whose
 * "area" sprite gives the unstretched size and the hotspot. Setup loads the texture and reads the
 * cells, swapping columns, rows and texture coordinates when mirrored. layoutCells then stretches
 * only the middle column and row to reach the requested size, and replaces that size with the one
 * the stretch yields. draw walks the grid row by row, placing each cell after the previous one and
 * rotating the offsets about the position.
 */
#include "scene/fluid_box_component.h"

#include <cmath>
#include <utility>

#include "diag/log.h"
#include "render/render.h"
#include "render/texture.h"
#include "scene/game_class.h"

namespace quib {
namespace {

struct CellSprite {
  const char* name;
  int column;
  int row;
};

// Each sprite name maps to a grid column and row; readCells remaps them when mirrored.
constexpr CellSprite kCellSprites[] = {
    {"lt", 0, 0}, {"mt", 1, 0}, {"rt", 2, 0}, {"lm", 0, 1}, {"mm", 1, 1},
    {"rm", 2, 1}, {"lb", 0, 2}, {"mb", 1, 2}, {"rb", 2, 2},
};

// How many times the middle sprite of length middle is stretched so that the box reaches
// requested along an axis whose area is area long; never below 1 (a zero middle gives 1).
float StretchFactor(float requested, float area, float middle) {
  if (!(middle > 0)) return 1;
  // Example: requested 300, area 100 and middle 50 give (300 - 100 + 50) / 50 = 5, so the middle
  // grows by 4 middles, or 200.
  float factor = (requested - area + middle) / middle;
  return factor > 1 ? factor : 1;
}

}  // namespace

const LuaMethod<FluidBoxComponent> FluidBoxComponent::kLuaMethods[] = {
    {"set_size", &FluidBoxComponent::luaSetSize},
    {"set_center_position", &FluidBoxComponent::luaSetCenterPosition},
    {nullptr, nullptr},
};

FluidBoxComponent::FluidBoxComponent() { id_ = "fluid_box"; }

FluidBoxComponent::~FluidBoxComponent() {
  if (texture_) ReleaseTexture(texture_);
}

void FluidBoxComponent::registerLuaMethods(lua_State* state) {
  VisualComponent::registerLuaMethods(state);
  LuaMethodGroup<FluidBoxComponent>::Register(state);
}

void FluidBoxComponent::setupFromTable(lua_State* state) {
  VisualComponent::setupFromTable(state);
  if (LuaTableHasBoolean(state, "mirror_x")) mirror_x_ = LuaTableGetBoolean(state, "mirror_x");
  if (LuaTableHasBoolean(state, "mirror_y")) mirror_y_ = LuaTableGetBoolean(state, "mirror_y");
  if (auto bitmap = LuaTableGetString(state, "bitmap")) {
    Texture* loaded = LoadTexture(*bitmap);
    if (texture_) ReleaseTexture(texture_);
    texture_ = loaded;
  }
  // A texture loaded by an earlier setup also satisfies this check.
  if (!texture_) QUIB_ERROR("FluidBoxComponent is missing texture definition\n");
  // The cells must be read before readArea, which uses cells_[0][0] when mirrored.
  readCells();
  float hotspot_x = 0;
  float hotspot_y = 0;
  readArea(hotspot_x, hotspot_y);
  float w = area_width_;
  float h = area_height_;
  if (LuaTableHasNumber(state, "w")) w = static_cast<float>(LuaTableGetNumber(state, "w"));
  if (LuaTableHasNumber(state, "h")) h = static_cast<float>(LuaTableGetNumber(state, "h"));
  // This size is only the request; layoutCells replaces it with the stretched size, which is never
  // below the area's size.
  setSize(w, h);
  readFitKeys(state);
  layoutCells();
  float cx = 0;
  float cy = 0;
  if (LuaTableHasNumber(state, "cx") && LuaTableHasNumber(state, "cy")) {
    cx = static_cast<float>(LuaTableGetNumber(state, "cx"));
    cy = static_cast<float>(LuaTableGetNumber(state, "cy"));
  } else {
    // The area's hotspot, scaled to the laid-out size (an empty area keeps 0).
    if (area_width_ > 0) cx = std::floor(width() * hotspot_x / area_width_);
    if (area_height_ > 0) cy = std::floor(height() * hotspot_y / area_height_);
  }
  // Mirroring flips the centre across the box: with width 300, cx 120 becomes 180.
  if (mirror_x_) cx = width() - cx;
  if (mirror_y_) cy = height() - cy;
  setCenter(cx, cy);
}

void FluidBoxComponent::readCells() {
  for (const CellSprite& sprite : kCellSprites) {
    // Mirroring swaps the outer columns or rows (0 and 2), while the middle one stays.
    int column = mirror_x_ ? 2 - sprite.column : sprite.column;
    int row = mirror_y_ ? 2 - sprite.row : sprite.row;
    SpriteRect rect = GetSpriteRect(texture_, sprite.name);
    FluidBoxCell& cell = cells_[column][row];
    // The reset clears the stretch and drawn sizes left by an earlier layout.
    cell = FluidBoxCell{};
    cell.sprite_width = rect.width;
    cell.sprite_height = rect.height;
    cell.u0 = rect.u0;
    cell.v0 = rect.v0;
    cell.u1 = rect.u1;
    cell.v1 = rect.v1;
    // Swapping the coordinates makes the sprite draw flipped.
    if (mirror_x_) std::swap(cell.u0, cell.u1);
    if (mirror_y_) std::swap(cell.v0, cell.v1);
  }
}

void FluidBoxComponent::readArea(float& hotspot_x, float& hotspot_y) {
  SpriteRect area = GetSpriteRect(texture_, "area");
  area_width_ = area.width;
  area_height_ = area.height;
  hotspot_x = area.hotspot_x;
  hotspot_y = area.hotspot_y;
  float u0 = area.u0;
  float v0 = area.v0;
  // When mirrored, cells_[0][0] holds the swapped right-hand corner, so its u0 is that sprite's
  // right edge; the area's offset is measured from there.
  if (mirror_x_) u0 = cells_[0][0].u0 - area.u1;
  if (mirror_y_) v0 = cells_[0][0].v0 - area.v1;
  // Texture coordinates become pixels through the texture's size, rounded down.
  area_offset_x_ = std::floor(static_cast<float>(texture_->texture_width) * u0);
  area_offset_y_ = std::floor(static_cast<float>(texture_->texture_height) * v0);
}

void FluidBoxComponent::layoutCells() {
  // The middle width comes from the top-middle cell and the middle height from the left-middle
  // cell.
  float middle_width = cells_[1][0].sprite_width;
  float middle_height = cells_[0][1].sprite_height;
  float fx = StretchFactor(width(), area_width_, middle_width);
  float fy = StretchFactor(height(), area_height_, middle_height);
  // With the numbers of the StretchFactor example, the width becomes 50 * 4 + 100 = 300.
  setSize(middle_width * (fx - 1) + area_width_, middle_height * (fy - 1) + area_height_);
  for (int column = 0; column < 3; ++column) {
    for (int row = 0; row < 3; ++row) {
      FluidBoxCell& cell = cells_[column][row];
      cell.stretch_x = column == 1 ? fx : 1;
      cell.stretch_y = row == 1 ? fy : 1;
      // Only column 1 and row 1 stretch; drawn sizes are rounded up to whole pixels.
      cell.drawn_width = std::ceil(cell.sprite_width * cell.stretch_x);
      cell.drawn_height = std::ceil(cell.sprite_height * cell.stretch_y);
    }
  }
}

void FluidBoxComponent::draw(const NodeTransform& t, float alpha) {
  if (!texture_) return;
  float radians = t.angle * kDegreesToRadians;
  float c = std::cos(radians);
  float s = std::sin(radians);
  // Drawing starts at the top-left cell, shifted back by the area offset and the centre so that
  // the centre lands on the position.
  float y = -(area_offset_y_ + centerY()) * t.scale_y;
  for (int row = 0; row < 3; ++row) {
    float x = -(area_offset_x_ + centerX()) * t.scale_x;
    for (int column = 0; column < 3; ++column) {
      const FluidBoxCell& cell = cells_[column][row];
      // Each offset is rotated by the transform's angle about the position.
      float rotated_x = x * c - y * s;
      float rotated_y = x * s + y * c;
      DrawImage(t.x + rotated_x, t.y + rotated_y, 0, cell.drawn_width, cell.drawn_height, cell.u0,
                cell.v0, cell.u1, cell.v1, texture_, t.angle, alpha, t.scale_x, t.scale_y, color(),
                0, 0, 0, 0, 0, 0);
      x += t.scale_x * cell.drawn_width;
    }
    // Rows advance by the drawn height of the row's left cell.
    y += t.scale_y * cells_[0][row].drawn_height;
  }
}

int FluidBoxComponent::luaSetCenterPosition(lua_State* state) {
  // Missing arguments default to 0; the centre is set without mirroring or a new layout.
  float x = LuaArgOptNumber(2, state, 0);
  float y = LuaArgOptNumber(3, state, 0);
  setCenter(x, y);
  return 0;
}

}  // namespace quib
