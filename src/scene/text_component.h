// TextComponent: a string drawn with a bitmap font, or with a TrueType font when true_text is
// on (laid out and drawn at the font size times the effective scale x), sized by the
// laid-out text. The drawing position is the origin of the text block; the alignment
// flags place the block around it. The font name carries the size in its trailing digits and
// is renamed at setup by the font scaling factor (text/font_scaling.h).
#pragma once

#include <string>

#include "scene/visual_component.h"

namespace quib {

class TextComponent : public VisualComponent {
 public:
  static constexpr char kLuaClassName[] = "TextComponent";
  static const LuaMethod<TextComponent> kLuaMethods[];

  TextComponent();

  void registerLuaMethods(lua_State* state) override;
  void setupFromTable(lua_State* state) override;
  // Lays the text out (no relative_to for text).
  void prepare() override;

  // Measures the text and takes its size; the centre is (0, 0).
  void layout();
  void setText(std::string text);

  const std::string& font() const { return font_; }
  const std::string& text() const { return text_; }
  int align() const { return align_; }
  float maxWidth() const { return max_width_; }
  float maxHeight() const { return max_height_; }

  int luaSetAlign(lua_State* state);
  int luaSetText(lua_State* state);
  int luaText(lua_State* state);
  int luaFont(lua_State* state);

 protected:
  void draw(const NodeTransform& transform, float alpha) override;

 private:
  std::string font_ = "system12";
  std::string text_;
  int align_ = 9;  // left, top
  float max_width_ = 0;
  float max_height_ = 0;
};

}  // namespace quib
