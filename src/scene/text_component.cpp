#include "scene/text_component.h"

#include <cmath>
#include <utility>

#include "base/engine_config.h"
#include "render/render_color.h"
#include "text/font_scaling.h"
#include "text/text_align.h"
#include "text/text_renderer.h"
#include "text/true_text.h"

namespace quib {
namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;

// Divides a size by the font scaling factor; a factor of 0 (or not a number) leaves it.
float Unscaled(float value, float factor) { return factor > 0 ? value / factor : value; }

// The TrueType font a font name ("arial24") stands for at the scale s; none when s is 0,
// negative or not a number (the text then has no size and draws nothing).
TrueText_Font* TrueTextFontAt(const std::string& font_name, float s) {
  if (!(s > 0.0f) || !std::isfinite(s)) return nullptr;
  const TrueTextFontName font = ParseFontName(font_name);
  return GetTrueTextFont(font.name, font.size * s);
}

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
  if (g_config.true_text) {
    // TrueType text is laid out at the size it is drawn: the font size and the box times the
    // effective scale x, and measured back in the component's own units.
    const float s = effectiveTransform().scale_x;
    TrueTextSize size;
    if (TrueText_Font* font = TrueTextFontAt(font_, s)) {
      size = MeasureTrueText(*font, text_, max_width_ * s, max_height_ * s, align_);
      size.width /= s;
      size.height /= s;
    }
    setSize(size.width, size.height);
    setCenter(0, 0);
    return;
  }
  float factor = FontScalingFactor();
  SetFont(font_, 0);
  TextSize size = MeasureText(text_, max_width_, max_height_, align_, kWhite);
  setSize(Unscaled(size.width, factor), Unscaled(size.height, factor));
  setCenter(0, 0);
}

void TextComponent::draw(const NodeTransform& t, float alpha) {
  const float* rgb = color();
  const uint32_t color = PackColor(rgb[0], rgb[1], rgb[2], alpha);
  if (g_config.true_text) {
    // Drawn unscaled at the font size times the effective scale x; the scale y is not used.
    const float s = t.scale_x;
    if (TrueText_Font* font = TrueTextFontAt(font_, s)) {
      RenderTrueText(*font, text_, t.x, t.y, t.angle, max_width_ * s, max_height_ * s, align_,
                     color);
    }
    return;
  }
  float factor = FontScalingFactor();
  SetFont(font_, 0);
  TextRenderer& renderer = TheTextRenderer();
  renderer.position_x = t.x;
  renderer.position_y = t.y;
  renderer.angle = t.angle;
  renderer.scale_x = Unscaled(t.scale_x, factor);
  renderer.scale_y = Unscaled(t.scale_y, factor);
  RenderText(text_, color, max_width_, max_height_, align_);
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
