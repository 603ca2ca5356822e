/*
 * Base drawing component. It holds size, pivot, an alpha and an alpha-test-value interpolator, a
 * tint, and blending and alpha-test settings, which are read from the setup table and changed by
 * the Lua methods. render() runs a fixed frame: world transform, state set-up, the subclass's draw
 * with the effective transform and draw alpha, then state restore. beginRenderState and
 * endRenderState must stay paired. Any non-default blending or alpha test set before drawing is
 * flushed and reset afterwards, so the next component starts from alpha blending and no alpha
 * test. update advances both interpolators each frame.
 */
#include "scene/visual_component.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "render/render.h"
#include "scene/game_object.h"
#include "scene/interpolation_arg.h"
#include "scene/layer.h"

namespace quib {

const LuaMethod<VisualComponent> VisualComponent::kLuaMethods[] = {
    {"set_alpha", &VisualComponent::luaSetAlpha},
    {"alpha", &VisualComponent::luaAlpha},
    {"alpha_abs", &VisualComponent::luaAlphaAbs},
    {"set_mouse_highlight", &VisualComponent::luaSetMouseHighlight},
    {"mouse_highlight", &VisualComponent::luaMouseHighlight},
    {"size", &VisualComponent::luaSize},
    {"center_position", &VisualComponent::luaCenterPosition},
    {"set_color", &VisualComponent::luaSetColor},
    {"color", &VisualComponent::luaColor},
    {"is_alpha_interpolating", &VisualComponent::luaIsAlphaInterpolating},
    {"set_alpha_test_value", &VisualComponent::luaSetAlphaTestValue},
    {"alpha_test_value", &VisualComponent::luaAlphaTestValue},
    {"width", &VisualComponent::luaWidth},
    {"height", &VisualComponent::luaHeight},
    {"center_x", &VisualComponent::luaCenterX},
    {"center_y", &VisualComponent::luaCenterY},
    {nullptr, nullptr},
};

namespace {

// The blend mode a "blending" value names, or -1 (the mode stays) for anything else.
int BlendModeFromName(const char* name) {
  // Only the first three letters are compared here, so "add", "ADD" and "additive" all give kAdd.
  // The other names must match whole, with case ignored. Any other value, "alpha" included,
  // returns -1 and leaves blending unchanged.
  if (strncasecmp(name, "add", 3) == 0) return static_cast<int>(BlendMode::kAdd);
  if (strcasecmp(name, "none") == 0) return static_cast<int>(BlendMode::kNone);
  if (strcasecmp(name, "sum") == 0) return static_cast<int>(BlendMode::kSum);
  if (strcasecmp(name, "max") == 0) return static_cast<int>(BlendMode::kMax);
  return -1;
}

}  // namespace

VisualComponent::VisualComponent() = default;

void VisualComponent::registerLuaMethods(lua_State* state) {
  RootComponent::registerLuaMethods(state);
  LuaMethodGroup<VisualComponent>::Register(state);
}

void VisualComponent::setupFromTable(lua_State* state) {
  RootComponent::setupFromTable(state);
  if (LuaTableHasBoolean(state, "mouse_highlight")) {
    mouse_highlight_ = LuaTableGetBoolean(state, "mouse_highlight");
  }
  ApplyInterpolationField(state, "alpha", alpha_);
  if (auto color = LuaTableGetString(state, "color")) setColor(color->c_str());
  if (auto blending = LuaTableGetString(state, "blending")) {
    int mode = BlendModeFromName(blending->c_str());
    if (mode >= 0) blending_ = static_cast<BlendMode>(mode);
  }
  auto source = LuaTableGetString(state, "blending_src");
  auto destination = LuaTableGetString(state, "blending_dst");
  // Both factors must be given; one alone is ignored. Once set, the custom factors take precedence
  // over blending_ in beginRenderState.
  if (source && destination) {
    blending_src_ = BlendFactorFromName(source->c_str());
    blending_dst_ = BlendFactorFromName(destination->c_str());
    custom_blending_ = true;
  }
  if (auto function = LuaTableGetString(state, "alpha_test_function")) {
    alpha_test_function_ = CompareFuncFromName(function->c_str());
  }
  ApplyInterpolationField(state, "alpha_test_value", alpha_test_value_);
}

void VisualComponent::update(float dt) {
  // The base update runs first, then both interpolators advance by the same dt.
  GameClass::update(dt);
  alpha_.update(dt);
  alpha_test_value_.update(dt);
}

float VisualComponent::drawAlpha() const {
  const GameObject* owner = ownerObject();
  // With mouse highlight on, the owner's highlight replaces the own alpha, and without an owner
  // that is 0. Example: owner alphaAbs 0.5 and own alpha 0.8 give 0.4.
  float own = mouse_highlight_ ? (owner ? owner->highlight() : 0.0f) : alpha_.value();
  if (!owner) return own;
  return owner->alphaAbs() * own;
}

void VisualComponent::setColor(const char* text) {
  // A null text is read as an empty string. The top byte of the parsed value is dropped; for
  // example, 0xFFFF8000 gives 1, 128/255 ≈ 0.502 and 0.
  uint32_t argb = ParseHexColor(text ? text : "");
  color_[0] = static_cast<float>((argb >> 16) & 0xff) / 255.0f;
  color_[1] = static_cast<float>((argb >> 8) & 0xff) / 255.0f;
  color_[2] = static_cast<float>(argb & 0xff) / 255.0f;
}

void VisualComponent::render() {
  // The world transform must be updated before effectiveTransform is read for the draw.
  updateWorldTransform();
  beginRenderState();
  draw(effectiveTransform(), drawAlpha());
  endRenderState();
}

// The base class draws nothing; subclasses supply the drawing.
void VisualComponent::draw(const NodeTransform&, float) {}

void VisualComponent::beginRenderState() {
  // Default alpha blending issues no call, so only non-default states cost a state change.
  if (custom_blending_) {
    SetBlendFactors(blending_src_, blending_dst_);
  } else if (blending_ != BlendMode::kAlpha) {
    SetBlendMode(blending_);
  }
  if (alpha_test_function_ != kCompareAlways) {
    // The 0..1 test value is scaled to a byte and truncated: 0.5 gives 127.
    SetAlphaTest(alpha_test_function_, static_cast<int>(alpha_test_value_.value() * 255.0f));
  }
}

void VisualComponent::endRenderState() {
  if (custom_blending_ || blending_ != BlendMode::kAlpha) {
    // Queued batches are flushed before the state is reset, so quads already submitted are drawn
    // under this component's blending.
    FlushBatches(kAllBatchLayers);
    SetBlendMode(BlendMode::kAlpha);
  }
  if (alpha_test_function_ != kCompareAlways) {
    FlushBatches(kAllBatchLayers);
    SetAlphaTest(kCompareAlways, 0);
  }
}

bool VisualComponent::getBounds(ComponentBounds& bounds) const {
  NodeTransform local = localTransform();
  // The pivot is subtracted from the local position and the result is scaled, so position and size
  // both scale. Example: x 10, centre 5, scale 2, width 20 give left 10 and right 50. The method
  // always reports bounds.
  bounds.left = (local.x - center_x_) * local.scale_x;
  bounds.top = (local.y - center_y_) * local.scale_y;
  bounds.right = bounds.left + width_ * local.scale_x;
  bounds.bottom = bounds.top + height_ * local.scale_y;
  return true;
}

int VisualComponent::luaSetAlpha(lua_State* state) {
  ApplyInterpolationArg(state, 2, alpha_);
  return 0;
}

int VisualComponent::luaAlpha(lua_State* state) {
  lua_pushnumber(state, alpha_.value());
  return 1;
}

int VisualComponent::luaAlphaAbs(lua_State* state) {
  // Unlike alpha, this is the value drawing uses, with the owner's alpha and the highlight
  // applied.
  lua_pushnumber(state, drawAlpha());
  return 1;
}

int VisualComponent::luaSetMouseHighlight(lua_State* state) {
  mouse_highlight_ = LuaArgBoolean(state);
  return 0;
}

int VisualComponent::luaMouseHighlight(lua_State* state) {
  lua_pushboolean(state, mouse_highlight_);
  return 1;
}

int VisualComponent::luaSize(lua_State* state) {
  lua_pushnumber(state, width_);
  lua_pushnumber(state, height_);
  return 2;
}

int VisualComponent::luaCenterPosition(lua_State* state) {
  lua_pushnumber(state, center_x_);
  lua_pushnumber(state, center_y_);
  return 2;
}

int VisualComponent::luaSetColor(lua_State* state) {
  setColor(LuaArgString(state));
  return 0;
}

int VisualComponent::luaColor(lua_State* state) {
  // Alpha is packed as 1 and then masked off. %.6x keeps leading zeros, so the string always has
  // six digits.
  uint32_t packed = PackColor(color_[0], color_[1], color_[2], 1.0f);
  char text[16];
  std::snprintf(text, sizeof text, "%.6x", packed & 0xffffffu);
  lua_pushstring(state, text);
  return 1;
}

int VisualComponent::luaIsAlphaInterpolating(lua_State* state) {
  // This reports only the alpha interpolator, not the alpha test value.
  lua_pushboolean(state, alpha_.isInterpolating());
  return 1;
}

int VisualComponent::luaSetAlphaTestValue(lua_State* state) {
  ApplyInterpolationArg(state, 2, alpha_test_value_);
  return 0;
}

int VisualComponent::luaAlphaTestValue(lua_State* state) {
  lua_pushnumber(state, alpha_test_value_.value());
  return 1;
}

int VisualComponent::luaWidth(lua_State* state) {
  lua_pushnumber(state, width_);
  return 1;
}

int VisualComponent::luaHeight(lua_State* state) {
  lua_pushnumber(state, height_);
  return 1;
}

int VisualComponent::luaCenterX(lua_State* state) {
  lua_pushnumber(state, center_x_);
  return 1;
}

int VisualComponent::luaCenterY(lua_State* state) {
  lua_pushnumber(state, center_y_);
  return 1;
}

}  // namespace quib
