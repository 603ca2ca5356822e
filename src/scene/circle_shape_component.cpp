/*
 * Implements a round hit area whose radius comes from the setup table, from a script or from a fit
 * to the object's bounds. Point tests undo the per-axis scale before comparing the distance with
 * the radius. In developer mode it also draws an outline sprite, and the destructor releases that
 * texture.
 */
#include "scene/circle_shape_component.h"

#include <cmath>

#include "base/engine_config.h"
#include "render/render.h"
#include "render/texture.h"
#include "scene/game_object.h"

namespace quib {

namespace {
constexpr const char* kDebugCirclePath = "framework/gfx/dev_circle";
}  // namespace

const LuaMethod<CircleShapeComponent> CircleShapeComponent::kLuaMethods[] = {
    {"set_radius", &CircleShapeComponent::luaSetRadius},
    {"radius", &CircleShapeComponent::luaRadius},
    {nullptr, nullptr},
};

CircleShapeComponent::CircleShapeComponent() {
  id_ = "circle_shape";
  // A debugging aid only: a game without the picture gets no circle outlines rather than a
  // fatal error.
  if (g_config.dev_mode && !FindTextureFile(kDebugCirclePath).empty()) {
    debug_texture_ = LoadTexture(kDebugCirclePath);
  }
}

CircleShapeComponent::~CircleShapeComponent() {
  if (debug_texture_) ReleaseTexture(debug_texture_);
}

void CircleShapeComponent::registerLuaMethods(lua_State* state) {
  ShapeComponent::registerLuaMethods(state);
  LuaMethodGroup<CircleShapeComponent>::Register(state);
}

void CircleShapeComponent::setupFromTable(lua_State* state) {
  ShapeComponent::setupFromTable(state);
  if (LuaTableHasNumber(state, "radius")) {
    radius_ = static_cast<float>(LuaTableGetNumber(state, "radius"));
    // A radius given in the table clears the inherited fit_ flag.
    fit_ = false;
  }
}

bool CircleShapeComponent::pointInside(float x, float y) const {
  NodeTransform t = effectiveTransform();
  // A circle scaled to nothing covers nothing.
  if (t.scale_x == 0 || t.scale_y == 0) return false;
  // Dividing by the scale maps the point into the unscaled circle: with scale_x 2, a point 20
  // right of the centre gives dx 10, which is on a radius of 10.
  float dx = (x - t.x) / t.scale_x;
  float dy = (y - t.y) / t.scale_y;
  // The distances are compared squared, so no square root is needed, and points exactly on the rim
  // count as inside.
  return radius_ * radius_ >= dx * dx + dy * dy;
}

void CircleShapeComponent::fitToObject() {
  ComponentBounds bounds;
  // The radius is half the bounds' width, rounded down, so a width of 101 gives 50. The height is
  // ignored, and the radius is left unchanged when boundsToFit fails.
  if (boundsToFit(bounds)) radius_ = std::floor((bounds.right - bounds.left) * 0.5f);
}

void CircleShapeComponent::drawDebug(const float* color) {
  if (!debug_texture_) return;
  NodeTransform t = effectiveTransform();
  // The picture's radius is 128, so the factor radius_ / 128 makes the drawn outline match
  // radius_.
  DrawSprite(debug_texture_, "main", t.x, t.y, 0, 0, 0.3f, t.scale_x * radius_ / 128,
             t.scale_y * radius_ / 128, color, 0, 0, 0, 0);
}

int CircleShapeComponent::luaSetRadius(lua_State* state) {
  // The new radius is read from argument 2, and no result is returned.
  radius_ = LuaArgNumber(2, state);
  return 0;
}

int CircleShapeComponent::luaRadius(lua_State* state) {
  lua_pushnumber(state, radius_);
  return 1;
}

}  // namespace quib
