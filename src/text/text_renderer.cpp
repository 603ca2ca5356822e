/*
 * Holds the bitmap-font text state in one TextRenderer: the loaded fonts, the current font and its
 * scale, the last decoded text, its layout and the font that layout was made with. SetFont chooses
 * the current font; LayoutText, MeasureText and RenderText decode and lay out text; DrawLayout
 * turns the layout into one immediate draw per font page. DrawLayout draws only while the current
 * font is the layout's font. Every path that destroys a font first calls ForgetFont, so neither
 * pointer is left aimed at a destroyed font.
 */
#include "text/text_renderer.h"

#include <cmath>

#include "diag/log.h"
#include "render/render.h"
#include "render/texture.h"
#include "storage/storage.h"
#include "storage/storage_path.h"
#include "text/utf8_text.h"

namespace quib {
namespace {

constexpr float kDegreesToRadians = 0.017453292f;
// Longer font names are cut to this many characters before matching.
constexpr size_t kMaxFontNameLength = 48;

// The shared index pattern of up to kMaxLaidOutGlyphs quads: 4i, 4i+1, 4i+2, 4i, 4i+2, 4i+3.
const uint16_t* QuadIndices() {
  // Built once on first use; the largest index, 4 x 1399 + 3 = 5599, fits in 16 bits.
  static const std::vector<uint16_t> indices = [] {
    std::vector<uint16_t> list;
    list.reserve(kMaxLaidOutGlyphs * 6);
    for (size_t i = 0; i < kMaxLaidOutGlyphs; ++i) {
      const auto first = static_cast<uint16_t>(4 * i);
      for (int corner : {0, 1, 2, 0, 2, 3}) list.push_back(static_cast<uint16_t>(first + corner));
    }
    return list;
  }();
  return indices.data();
}

// The truncated area as a statistic, with NaN and overflow kept out of the conversion.
int64_t AreaStatistic(float width, float height) {
  const double area = std::fabs(static_cast<double>(width) * height);
  // A NaN area fails this comparison and counts as 0; large areas are capped at 1e15 before the
  // conversion.
  if (!(area > 0.0)) return 0;
  return static_cast<int64_t>(area < 1e15 ? area : 1e15);
}

// Forgets the font as the current one and as the one of the last layout (it is about to be
// destroyed).
void ForgetFont(const BitmapFont* font) {
  TextRenderer& renderer = TheTextRenderer();
  if (renderer.current_font == font) renderer.current_font = nullptr;
  if (renderer.layout_font == font) {
    renderer.layout = TextLayout();
    renderer.layout_font = nullptr;
  }
}

// Fills the four vertices of one glyph's quad.
void WriteGlyphQuad(const TextRenderer& renderer, const BitmapGlyph& glyph, const LaidOutGlyph& at,
                    float padding, float cosine, float sine, float texel_u, float texel_v,
                    RenderVertex* quad) {
  const float scale_x = renderer.current_scale * renderer.scale_x;
  const float scale_y = renderer.current_scale * renderer.scale_y;
  // Padding widens the quad by half on each side; all values are in screen pixels, before
  // rotation.
  const float left = (at.x + glyph.offset_x - padding / 2) * scale_x;
  const float top = (at.y + glyph.offset_y - padding / 2) * scale_y;
  const float right = left + (glyph.width + padding) * scale_x;
  const float bottom = top + (glyph.height + padding) * scale_y;
  const float corners[4][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};

  float uv[4][2];
  uv[0][0] = glyph.u0 + texel_u;
  uv[0][1] = glyph.v0 + texel_v;
  uv[2][0] = glyph.u1 + texel_u;
  uv[2][1] = glyph.v1 + texel_v;
  // Corners 0 and 2 always take (u0,v0) and (u1,v1); corner_order picks which corners receive the
  // mixed pairs (u1,v0) and (u0,v1).
  uv[glyph.corner_order[0]][0] = uv[2][0];
  uv[glyph.corner_order[0]][1] = uv[0][1];
  uv[glyph.corner_order[1]][0] = uv[0][0];
  uv[glyph.corner_order[1]][1] = uv[2][1];

  for (int i = 0; i < 4; ++i) {
    const float x = corners[i][0];
    const float y = corners[i][1];
    // Rotates each corner about the drawing position: x' = cos x - sin y, y' = sin x + cos y.
    quad[i].x = renderer.position_x + cosine * x - sine * y;
    quad[i].y = renderer.position_y + sine * x + cosine * y;
    quad[i].z = 0.0f;
    quad[i].color = at.color;
    quad[i].u = uv[i][0];
    quad[i].v = uv[i][1];
  }
}

// Draws the glyphs of the last layout, one immediate draw per page.
void DrawLayout(TextRenderer& renderer) {
  const BitmapFont* font = renderer.current_font;
  // Nothing is drawn when no font is set, the layout belongs to another font, or it has no glyphs.
  if (!font || font != renderer.layout_font || renderer.layout.glyphs.empty()) return;
  FlushBatches(kAllBatchLayers);
  const float radians = renderer.angle * kDegreesToRadians;
  // An angle of 0 skips the trigonometry and uses the exact identity.
  const float cosine = renderer.angle != 0.0f ? std::cos(radians) : 1.0f;
  const float sine = renderer.angle != 0.0f ? std::sin(radians) : 0.0f;
  const float padding = font->metrics().padding;
  RenderBackend* backend = TheRenderBackend();
  const bool d3d = backend && backend->kind() == BackendKind::kD3D9;
  RendererState& state = TheRenderer();
  const float scale_x = renderer.current_scale * renderer.scale_x;
  const float scale_y = renderer.current_scale * renderer.scale_y;

  const std::vector<Texture*>& pages = font->pages();
  // Pages past kMaxFontPages are never drawn.
  for (int page = 0; page < static_cast<int>(pages.size()) && page < kMaxFontPages; ++page) {
    const Texture* texture = pages[static_cast<size_t>(page)];
    if (!texture) continue;
    // The glyphs are counted first so the exact number of vertices can be requested for this page.
    int count = 0;
    for (const LaidOutGlyph& at : renderer.layout.glyphs) {
      if (font->glyphs()[static_cast<size_t>(at.glyph)].page == page) ++count;
    }
    if (count == 0) continue;
    RenderVertex* vertices = BeginImmediateVertices(count * 4);
    // Without vertices the whole draw ends here: later pages are skipped and the texture binding
    // is not reset.
    if (!vertices) return;
    // A page reporting zero width or height gets no texel correction.
    const float texel_w = texture->texture_width > 0 ? 1.0f / texture->texture_width : 0.0f;
    const float texel_h = texture->texture_height > 0 ? 1.0f / texture->texture_height : 0.0f;
    for (const LaidOutGlyph& at : renderer.layout.glyphs) {
      const BitmapGlyph& glyph = font->glyphs()[static_cast<size_t>(at.glyph)];
      if (glyph.page != page) continue;
      // Direct3D samples half a texel along the glyph's direction. The renderer core already
      // moves every immediate draw half a texel forward, so only glyphs stored reversed on
      // their page need a correction here (a whole texel back).
      const float texel_u = d3d && glyph.direction_u < 0 ? -texel_w : 0.0f;
      const float texel_v = d3d && glyph.direction_v < 0 ? -texel_h : 0.0f;
      WriteGlyphQuad(renderer, glyph, at, padding, cosine, sine, texel_u, texel_v, vertices);
      vertices += 4;
      // The statistic uses the glyph size without padding.
      state.drawn_area += AreaStatistic(glyph.width * scale_x, glyph.height * scale_y);
    }
    FlushBatches(kAllBatchLayers);
    SetBlendMode(BlendMode::kAlpha);
    BindTexture(texture);
    DrawImmediate(count * 6, QuadIndices());
  }
  // The binding is cleared only after the last page is drawn.
  BindTexture(nullptr);
}

}  // namespace

TextRenderer& TheTextRenderer() {
  static TextRenderer renderer;
  return renderer;
}

// Searched names are relative to the pattern's directory, so that directory is put back before
// loading. Fonts that were already loaded also count, since LoadFont returns them.
int LoadFonts(std::string_view pattern) {
  SearchResults matches;
  TheStorage().SearchAll(pattern, matches, true, false);
  const std::string directory(DirectoryPart(NormalizePath(pattern)));
  int loaded = 0;
  for (const auto& match : matches) {
    const std::string path = directory.empty() ? match.first : directory + "/" + match.first;
    if (LoadFont(path)) ++loaded;
  }
  return loaded;
}

BitmapFont* LoadFont(std::string_view path) {
  TextRenderer& renderer = TheTextRenderer();
  // A font with the same normalized name is returned as it is, without loading again.
  const std::string name = NormalizeAssetPath(path);
  for (const auto& font : renderer.fonts) {
    if (font->name() == name) return font.get();
  }
  auto font = std::make_unique<BitmapFont>();
  if (!font->load(path)) {
    LogPrintf("Can't load font: %s", std::string(path).c_str());
    return nullptr;
  }
  LogPrintf("Loaded font: %s", std::string(path).c_str());
  BitmapFont* result = font.get();
  for (auto& slot : renderer.fonts) {
    // A font with the same family and size is replaced in place; ForgetFont clears the renderer's
    // pointers before the old font is destroyed.
    if (slot->family() == font->family() && slot->size() == font->size()) {
      ForgetFont(slot.get());
      slot = std::move(font);
      return result;
    }
  }
  renderer.fonts.push_back(std::move(font));
  return result;
}

bool ReleaseFont(std::string_view name) {
  TextRenderer& renderer = TheTextRenderer();
  const FontName wanted = SplitFontName(name);
  bool released = false;
  for (auto it = renderer.fonts.begin(); it != renderer.fonts.end();) {
    BitmapFont& font = **it;
    // A negative size releases every size of the family; a given size releases only the first
    // match.
    if (font.family() == wanted.family && (wanted.size < 0 || font.size() == wanted.size)) {
      ForgetFont(&font);
      it = renderer.fonts.erase(it);
      released = true;
      if (wanted.size >= 0) break;
      continue;
    }
    ++it;
  }
  return released;
}

void ReleaseAllFonts() {
  TextRenderer& renderer = TheTextRenderer();
  renderer.current_font = nullptr;
  renderer.layout = TextLayout();
  renderer.layout_font = nullptr;
  renderer.fonts.clear();
}

bool SetFont(std::string_view name, int size) {
  TextRenderer& renderer = TheTextRenderer();
  // This is cleared first, so any failure below leaves no current font.
  renderer.current_font = nullptr;
  const std::string cut(name.substr(0, kMaxFontNameLength));
  std::string family = cut;
  for (char& c : family) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  int wanted_size = size;
  // A size below 1 means the size is read from the name; only then is the family taken from the
  // split name.
  if (size < 1) {
    const FontName split = SplitFontName(cut);
    if (split.size < 1) {
      QUIB_WARNING("Bad font size <name=%s, size=%d>", family.c_str(), size);
      return false;
    }
    family = split.family;
    wanted_size = split.size;
  }
  BitmapFont* best = nullptr;
  // Sizes come from file names and scripts: the distance is taken in 64 bits.
  int64_t best_distance = 10000;
  for (const auto& font : renderer.fonts) {
    if (font->family() != family) continue;
    const int64_t difference = static_cast<int64_t>(font->size()) - wanted_size;
    // Sizes at or above the wanted one cost their difference, smaller ones 5000 plus the
    // shortfall. Example: wanting 14 with fonts 12 and 20 gives 5002 and 6, so 20 is chosen. Sizes
    // 5000 below or 10000 above are never chosen, and ties keep the first font.
    const int64_t distance = difference >= 0 ? difference : 5000 - difference;
    if (distance < best_distance) {
      best = font.get();
      best_distance = distance;
    }
  }
  if (!best) {
    QUIB_WARNING("Font not found: %s", family.c_str());
    return false;
  }
  // Pages are loaded only when a font is first chosen.
  if (best->pagesPending()) best->loadPages();
  renderer.current_font = best;
  // Example: wanting 14 with a size-20 font gives a scale of 0.7.
  renderer.current_scale = static_cast<float>(wanted_size) / static_cast<float>(best->size());
  return true;
}

int LayoutText(std::u16string_view text, float box_width, float box_height, int flags,
               uint32_t color) {
  TextRenderer& renderer = TheTextRenderer();
  // This is recorded even when it is null, so DrawLayout refuses a stale layout.
  renderer.layout_font = renderer.current_font;
  if (!renderer.current_font) {
    renderer.layout = TextLayout();
    return 0;
  }
  LayoutRequest request;
  request.box_width = box_width;
  request.box_height = box_height;
  request.scale = renderer.current_scale;
  request.flags = flags;
  request.color = color;
  request.asian_wrapping = renderer.asian_wrapping;
  ComputeTextLayout(renderer.current_font->layoutMetrics(), *renderer.current_font, text, request,
                    renderer.layout);
  return static_cast<int>(renderer.layout.glyphs.size());
}

TextSize MeasureText(std::string_view utf8_text, float box_width, float box_height, int flags,
                     uint32_t color) {
  TextRenderer& renderer = TheTextRenderer();
  renderer.text = DecodeUtf8(utf8_text, kMaxLayoutCharacters);
  LayoutText(renderer.text, box_width, box_height, flags, color);
  // The measured size is in screen pixels. The layout is still replaced, so a later RenderText
  // without text draws this measured text.
  if (!renderer.current_font) return {};
  return {renderer.layout.text_width * renderer.current_scale,
          renderer.layout.text_height * renderer.current_scale};
}

void RenderText(std::optional<std::string_view> utf8_text, uint32_t color, float box_width,
                float box_height, int flags) {
  TextRenderer& renderer = TheTextRenderer();
  if (utf8_text) {
    renderer.text = DecodeUtf8(*utf8_text, kMaxLayoutCharacters);
    LayoutText(renderer.text, box_width, box_height, flags, color);
  } else {
    // Without text, the last layout is redrawn in the new colour and not laid out again.
    RecolorLayout(renderer.layout, color);
  }
  DrawLayout(renderer);
}

}  // namespace quib
