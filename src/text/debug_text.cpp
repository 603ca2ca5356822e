/*
 * Draws Latin-1 debug text from one lazily created alpha texture laid out as a 16 x 16 grid of
 * cells: byte c takes column c % 16 and row c / 16, and its quad is as wide as that character's
 * width and one cell high. The texture lives in a function-local static, is created on the first
 * draw after the renderer is initialized and is destroyed by ReleaseDebugText, after which the
 * next draw creates it again.
 */
#include "text/debug_text.h"

#include <vector>

#include "render/render.h"
#include "render/texture.h"
#include "text/true_text_font.h"

namespace quib {
namespace {

// Characters per draw: four vertices each must fit the immediate buffer.
constexpr size_t kMaxDebugCharacters = kImmediateVertexCount / 4;

Texture*& DebugTexture() {
  static Texture* texture = nullptr;
  return texture;
}

Texture* EnsureDebugTexture() {
  Texture*& texture = DebugTexture();
  // Before the renderer is initialized no texture is created and draws do nothing; a failed
  // creation is retried on the next draw.
  if (texture || !RendererInitialized()) return texture;
  texture = CreateUnlistedBlankTexture(kDebugFontSide, kDebugFontSide, true, true, true);
  if (texture) {
    UpdateTextureRegion(texture, DebugFontAlpha(), 0, 0, kDebugFontSide, kDebugFontSide,
                        RegionFormat::kAlpha);
  }
  return texture;
}

}  // namespace

int DebugTextWidth(std::string_view text) {
  int width = 0;
  for (char c : text) width += DebugFontWidth(static_cast<unsigned char>(c));
  return width;
}

void DrawDebugText(float x, float y, std::string_view text, uint32_t color) {
  Texture* texture = EnsureDebugTexture();
  if (!texture || text.empty()) return;
  // The cut keeps the vertex count inside the immediate buffer and every index within uint16_t.
  text = text.substr(0, std::min(text.size(), kMaxDebugCharacters));
  std::vector<RenderVertex> vertices;
  std::vector<uint16_t> indices;
  vertices.reserve(text.size() * 4);
  indices.reserve(text.size() * 6);
  const float side = static_cast<float>(kDebugFontSide);
  float pen = x;
  for (char c : text) {
    const int character = static_cast<unsigned char>(c);
    const int width = DebugFontWidth(character);
    // Characters of width 0 add no quad and don't move the pen.
    if (width <= 0) continue;
    const float u0 = static_cast<float>((character % 16) * kDebugFontCell) / side;
    const float v0 = static_cast<float>((character / 16) * kDebugFontCell) / side;
    const float u1 = u0 + static_cast<float>(width) / side;
    const float v1 = v0 + static_cast<float>(kDebugFontCell) / side;
    const float right = pen + static_cast<float>(width);
    const float bottom = y + static_cast<float>(kDebugFontCell);
    const auto first = static_cast<uint16_t>(vertices.size());
    vertices.push_back({pen, y, 0.0f, color, u0, v0});
    vertices.push_back({right, y, 0.0f, color, u1, v0});
    vertices.push_back({right, bottom, 0.0f, color, u1, v1});
    vertices.push_back({pen, bottom, 0.0f, color, u0, v1});
    // Two triangles per quad, corners 0-1-2 and 0-2-3.
    for (int corner : {0, 1, 2, 0, 2, 3}) indices.push_back(static_cast<uint16_t>(first + corner));
    pen = right;
  }
  if (vertices.empty()) return;
  // Batches of every layer are flushed first so queued drawing comes before this immediate draw.
  FlushBatches(kAllBatchLayers);
  SetBlendMode(BlendMode::kAlpha);
  DrawIndexed(vertices.data(), static_cast<int>(vertices.size()), indices.data(),
              static_cast<int>(indices.size()), texture, kAddressClamp);
  BindTexture(nullptr);
}

void ReleaseDebugText() {
  Texture*& texture = DebugTexture();
  if (texture) DestroyUnlistedTexture(texture);
  texture = nullptr;
}

}  // namespace quib
