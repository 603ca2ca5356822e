#include "scene/text_component.h"

#include <utility>

#include "render/render_color.h"
#include "text/font_scaling.h"
#include "text/text_align.h"
#include "text/text_renderer.h"

namespace quib {
namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;

// Divides a size by the font scaling factor; a factor of 0 (or not a number) leaves it.
float Unscaled(float value, float factor) { return factor > 0 ? value / factor : value; }

}  // namespace

const LuaMethod<TextComponent> TextComponent::kLuaMethods[] = {
    {"set_align", &TextComponent::luaSetAlign},
    {"set_text", &TextComponent::luaSetText},
    {"text", &TextComponent::luaText},
    {"font", &TextComponent::luaFont},
    {nullptr, nullptr},
};

TextComponent::TextComponent() { id_ = "text"; }

void TextComponent::registerLuaMethods(lua_State* state) {
  VisualComponent::registerLuaMethods(state);
  LuaMethodGroup<TextComponent>::Register(state);
}

void TextComponent::setupFromTable(lua_State* state) {
  VisualComponent::setupFromTable(state);
  float factor = FontScalingFactor();
  if (auto font = LuaTableGetString(state, "font")) font_ = ScaleFontName(*font, factor);
  if (auto align = LuaTableGetString(state, "align")) align_ = ParseAlignment(*align);
  if (LuaTableHasNumber(state, "max_width")) {
    max_width_ = static_cast<float>(LuaTableGetNumber(state, "max_width")) * factor;
  }
  if (LuaTableHasNumber(state, "max_height")) {
    max_height_ = static_cast<float>(LuaTableGetNumber(state, "max_height")) * factor;
  }
  if (auto text = LuaTableGetString(state, "text")) text_ = std::move(*text);
}

void TextComponent::prepare() { layout(); }

void TextComponent::setText(std::string text) {
  text_ = std::move(text);
  layout();
}

void TextComponent::layout() {
  // TrueType text (the "true_text" setting) joins here: it measures with the TrueType
  // renderer at the font size times the effective scale x. Until then every text component
  // uses the bitmap fonts.
  float factor = FontScalingFactor();
  SetFont(font_, 0);
  TextSize size = MeasureText(text_, max_width_, max_height_, align_, kWhite);
  setSize(Unscaled(size.width, factor), Unscaled(size.height, factor));
  setCenter(0, 0);
}

void TextComponent::draw(const NodeTransform& t, float alpha) {
  // TrueType text joins here as well (drawn at the effective scale x, without the scale y).
  float factor = FontScalingFactor();
  const float* rgb = color();
  SetFont(font_, 0);
  TextRenderer& renderer = TheTextRenderer();
  renderer.position_x = t.x;
  renderer.position_y = t.y;
  renderer.angle = t.angle;
  renderer.scale_x = Unscaled(t.scale_x, factor);
  renderer.scale_y = Unscaled(t.scale_y, factor);
  RenderText(text_, PackColor(rgb[0], rgb[1], rgb[2], alpha), max_width_, max_height_, align_);
}

int TextComponent::luaSetAlign(lua_State* state) {
  const char* align = LuaArgString(state);
  align_ = ParseAlignment(align);
  return 0;
}

int TextComponent::luaSetText(lua_State* state) {
  const char* text = LuaArgString(state);
  setText(text);
  return 0;
}

int TextComponent::luaText(lua_State* state) {
  lua_pushlstring(state, text_.data(), text_.size());
  return 1;
}

int TextComponent::luaFont(lua_State* state) {
  lua_pushlstring(state, font_.data(), font_.size());
  return 1;
}

}  // namespace quib
