#include "app/console_render.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "base/engine_config.h"
#include "diag/console.h"
#include "render/render.h"
#include "text/debug_text.h"
#include "text/utf8_text.h"

namespace quib {
namespace {

// Left edge of every console line, in game pixels.
constexpr float kTextLeft = 5.0f;
constexpr float kDimOpacity = 0.65f;
constexpr float kShadowShare = 0.8f;
constexpr float kCursorColour[3] = {0.6f, 1.0f, 0.6f};

// The console's texts are UTF-8; the debug font draws Latin-1 bytes. Characters it cannot
// show become '?'.
std::string ToDebugFontText(std::string_view utf8) {
  std::u16string characters = DecodeUtf8(utf8, utf8.size());
  std::string latin1;
  latin1.reserve(characters.size());
  for (char16_t c : characters) latin1.push_back(c < 256 ? static_cast<char>(c) : '?');
  return latin1;
}

// The text's shadow (black at +1, +1 with 80 % of its alpha), then the text in its colour.
void DrawConsoleText(float x, float y, const std::string& text, uint32_t argb) {
  const float alpha = static_cast<float>(argb >> 24) / 255.0f;
  DrawDebugText(x + 1.0f, y + 1.0f, text, PackColor(0.0f, 0.0f, 0.0f, alpha * kShadowShare));
  DrawDebugText(x, y, text, argb);
}

void DrawFilledBox(float x, float y, float width, float height, const float colour[3],
                   float opacity) {
  SetBlendMode(BlendMode::kAlpha);
  DrawBox(x, y, 0.0f, width, height, 0.0f, opacity, 1.0f, colour);
  FlushBatches(kAllBatchLayers);
}

// The prompt and input line with the cursor block over the character at the cursor (at the
// end of the line, over the width of a blank).
void DrawInputLine(const ConsoleView& view) {
  const size_t cursor = std::min(view.cursor_byte, view.prompt_and_input.size());
  const std::string before = ToDebugFontText(std::string_view(view.prompt_and_input).substr(0, cursor));
  const std::string after = ToDebugFontText(std::string_view(view.prompt_and_input).substr(cursor));
  DrawConsoleText(kTextLeft, view.input_y, before + after, DeveloperConsole::kInputColour);
  const float cursor_x = kTextLeft + static_cast<float>(DebugTextWidth(before));
  const std::string_view under = after.empty() ? std::string_view(" ")
                                               : std::string_view(after).substr(0, 1);
  const float width = static_cast<float>(std::max(DebugTextWidth(under) - 1, 1));
  DrawFilledBox(cursor_x, view.input_y, width, DeveloperConsole::kLineHeight, kCursorColour,
                std::clamp(view.cursor_opacity, 0.0f, 1.0f));
}

}  // namespace

void ConsoleRender() {
  if (!g_config.dev_mode) return;
  const RendererState& renderer = TheRenderer();
  // The view is a copy: no lock is held while drawing.
  const ConsoleView view = TheConsole().view(static_cast<float>(renderer.design_height));
  if (!view.visible) return;
  FlushBatches(kAllBatchLayers);
  if (view.dim) {
    static constexpr float kBlack[3] = {0.0f, 0.0f, 0.0f};
    DrawFilledBox(0.0f, 0.0f, static_cast<float>(renderer.design_width),
                  static_cast<float>(renderer.design_height), kBlack, kDimOpacity);
  }
  if (view.show_input) DrawInputLine(view);
  for (const ConsoleViewLine& line : view.lines) {
    DrawConsoleText(kTextLeft, line.y, ToDebugFontText(line.text), line.argb);
  }
}

}  // namespace quib
