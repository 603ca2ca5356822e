/*
 * Turns a font and UTF-8 text into one cached picture and draws it as a single textured quad.
 * PrepareText keys each request by font, size, text, box and flags, and looks that key up in the
 * small region and then the large region of the text cache. On a miss it lays the text out
 * (PlanText), composes every layer from per-glyph images (GlyphImageFor, ComposeText) into a
 * straight-alpha RGBA picture, and uploads it, turned when its area is turned. MeasureTrueText and
 * RenderTrueText both go through PrepareText, so measuring fills the cache just as drawing does.
 * All state lives in one static TrueTextState: the regions and FreeType come up on first use, but
 * the cache texture comes up only in TrueTextInit once a renderer is ready.
 */
#include "text/true_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <unordered_map>

#include "base/engine_config.h"
#include "diag/log.h"
#include "render/image/surface.h"
#include "render/render.h"
#include "render/texture.h"
#include "text/text_align.h"
#include "text/true_text_layout.h"

namespace quib {
namespace {

// Pi / 180; RenderTrueText uses it to turn the angle in degrees into radians for std::cos and
// std::sin.
constexpr float kDegreesToRadians = 0.017453292f;
// Texts above this area, width or height go to the large region.
constexpr int kSmallTextMaxArea = 4799;
// Example: a 150 x 40 picture (area 6000) goes to the large region by its area alone, though both
// sides are within bounds; a 100 x 40 one (area 4000) goes to the small region.
constexpr int kSmallTextMaxWidth = 159;
constexpr int kSmallTextMaxHeight = 49;

// One glyph of one layer, coloured and blurred, premultiplied R, G, B, A floats.
struct GlyphImage {
  int width = 0;
  int height = 0;
  int left = 0;  // from the pen position
  int top = 0;   // from the top of the line
  // width * height * 4 floats, row by row; empty when the glyph could not be rendered, which
  // ComposeText takes as nothing to draw.
  std::vector<float> rgba;
};

// Glyph images keyed by font name, size, character and layer, fonts keyed by name and size, the
// two cache regions, the counters and the last picture; scratch is the surface renderGlyph draws
// into before the glyph is copied out.
struct TrueTextState {
  // Set by TrueTextInit and cleared by TrueTextDestroy; Started() does not touch it.
  bool started = false;
  // Created only by TrueTextInit with a renderer; while null, pictures are still composed and
  // placed but neither uploaded nor drawn.
  Texture* cache_texture = nullptr;
  std::map<std::string, std::unique_ptr<TrueText_Font>, std::less<>> fonts;
  std::unordered_map<std::string, GlyphImage> glyphs;
  std::unique_ptr<TextImageCache> large;
  std::unique_ptr<TextImageCache> small;
  TrueTextCounters counters;
  ComposedText last;
  Surface scratch;
};

TrueTextState& State() {
  static TrueTextState state;
  return state;
}

// FreeType and the cache regions exist from the first use; the texture only with a renderer.
TrueTextState& Started() {
  TrueTextState& state = State();
  // The small region sits directly under the large one in the same square texture: rows 0 to
  // kLargeRegionHeight - 1, then the rest up to kTextCacheSide.
  if (!state.large) {
    state.large = std::make_unique<TextImageCache>(0, 0, kTextCacheSide, kLargeRegionHeight);
    state.small =
        std::make_unique<TextImageCache>(0, kLargeRegionHeight, kTextCacheSide, kSmallRegionHeight);
  }
  if (!FreeTypeStarted()) StartFreeType();
  return state;
}

// NaN, infinities, zero and negatives all become 0, which the header treats as unlimited, so box
// sizes stay usable as key parts and layout limits.
float Finite(float value) { return std::isfinite(value) && value > 0.0f ? value : 0.0f; }

// The text laid out, and where its picture's inner area lies from the drawing position.
struct TextPlan {
  TrueTextLayout layout;
  int flags = 0;  // resolved
  float offset_x = 0.0f;
  float offset_y = 0.0f;
};

TextPlan PlanText(TrueText_Font& font, std::string_view utf8_text, float box_width,
                  float box_height, int flags) {
  TextPlan plan;
  // The resolved flags place the block below; LayoutTrueText still gets the flags as given.
  plan.flags = ResolveAlignment(flags);
  plan.layout = LayoutTrueText(font, utf8_text, box_width, box_height, flags);
  const TrueTextLayout& layout = plan.layout;
  // The block flags place the content box; the picture reaches past it by the margins.
  const float block_left = -AlignedLineShift(layout.content_width, layout.block_width, plan.flags);
  const float block_top = AlignedBlockDrop(layout.content_height, layout.block_height, plan.flags);
  // Taking off the content box's own position inside the picture gives where the picture's inner
  // area starts from the drawing point; RenderTrueText puts its first corner there.
  plan.offset_x = block_left - layout.content_left;
  plan.offset_y = block_top - layout.content_top;
  return plan;
}

// Blurs premultiplied pixels along one axis with the weights c (1 - c |i|), c = 1 / (n + 1).
void BlurAxis(std::vector<float>& rgba, int width, int height, int n, bool horizontal) {
  // A tent filter whose weights sum to 1: for n = 1, c = 0.5 and the weights are 0.25, 0.5, 0.25;
  // for n = 2, c = 1/3 and they are 1/9, 2/9, 1/3, 2/9, 1/9.
  const float c = 1.0f / static_cast<float>(n + 1);
  // A separate buffer, so every sample of this pass reads input not yet blurred by it.
  std::vector<float> out(rgba.size(), 0.0f);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      float sum[4] = {0, 0, 0, 0};
      for (int i = -n; i <= n; ++i) {
        const int sx = horizontal ? x + i : x;
        const int sy = horizontal ? y : y + i;
        // Samples past the edge are dropped, not clamped, so their weight is lost; GlyphImageFor
        // pads each glyph by n pixels so the coverage itself is not cut.
        if (sx < 0 || sy < 0 || sx >= width || sy >= height) continue;
        const float weight = c * (1.0f - c * static_cast<float>(std::abs(i)));
        const float* p = &rgba[(static_cast<size_t>(sy) * width + sx) * 4];
        for (int k = 0; k < 4; ++k) sum[k] += p[k] * weight;
      }
      float* o = &out[(static_cast<size_t>(y) * width + x) * 4];
      for (int k = 0; k < 4; ++k) o[k] = sum[k];
    }
  }
  rgba.swap(out);
}

// Bits shift to shift + 7 of color as 0..1; shifts 16, 8 and 0 pick R, G and B of an ARGB value.
float Channel(uint32_t color, int shift) {
  return static_cast<float>((color >> shift) & 0xFF) / 255.0f;
}

const GlyphImage* GlyphImageFor(TrueTextState& state, TrueText_Font& font, char16_t character,
                                int layer_index) {
  char head[64];
  // The key is font name, size printed with %f, character code and layer index; images stay until
  // TrueTextDestroy clears them.
  std::snprintf(head, sizeof head, "-%f-%d-%d", static_cast<double>(font.size),
                static_cast<int>(character), layer_index);
  const std::string key = font.name + head;
  auto it = state.glyphs.find(key);
  if (it != state.glyphs.end()) return &it->second;

  const TextLayer& layer = font.layers[static_cast<size_t>(layer_index)];
  GlyphImage image;
  TrueTextGlyphMetrics metrics;
  // Counts misses only; hits returned above.
  ++state.counters.glyph_images_rendered;
  if (font.renderGlyph(character, state.scratch, layer.outline, metrics)) {
    // n, the blur radius in whole pixels, is clamped to 0..kMaxLayerBlur and also pads the image
    // on every side so the blur can spread past the glyph's bitmap.
    const int n = static_cast<int>(std::lround(
        std::clamp(TrueTextPixels(font, layer.blur), 0.0f, kMaxLayerBlur)));
    image.width = metrics.width + 2 * n;
    image.height = metrics.height + 2 * n;
    // left and top move back by n so the padded image still lines up with the unpadded glyph.
    image.left = metrics.left - n;
    image.top = metrics.top - n;
    image.rgba.assign(static_cast<size_t>(image.width) * image.height * 4, 0.0f);
    for (int y = 0; y < metrics.height; ++y) {
      // The colour runs from color_start on the first row towards color_end, reaching (h - 1) / h
      // of the way on the last row; only the R, G and B bytes of the layer colours are read.
      const float t = metrics.height > 0 ? static_cast<float>(y) / metrics.height : 0.0f;
      float rgb[3];
      for (int k = 0; k < 3; ++k) {
        const int shift = 16 - 8 * k;
        rgb[k] = Channel(layer.color_start, shift) +
                 (Channel(layer.color_end, shift) - Channel(layer.color_start, shift)) * t;
      }
      for (int x = 0; x < metrics.width; ++x) {
        // Coverage is the alpha byte of the scratch surface's four-byte pixels; colour is
        // multiplied by it so the image holds premultiplied values.
        const float alpha =
            state.scratch.pixels[(static_cast<size_t>(y) * metrics.width + x) * 4 + 3] / 255.0f;
        float* p = &image.rgba[(static_cast<size_t>(y + n) * image.width + x + n) * 4];
        for (int k = 0; k < 3; ++k) p[k] = rgb[k] * alpha;
        p[3] = alpha;
      }
    }
    // Two one-dimensional passes, horizontal then vertical, give the two-dimensional blur.
    if (n > 0) {
      BlurAxis(image.rgba, image.width, image.height, n, true);
      BlurAxis(image.rgba, image.width, image.height, n, false);
    }
  }
  // A glyph that failed to render is stored too, with an empty picture, so it is not tried again;
  // unordered_map keeps element addresses across later insertions, so the pointer stays usable
  // until the map is cleared.
  return &state.glyphs.emplace(key, std::move(image)).first->second;
}

// Composes the text's layers into its picture. Glyphs sit on the line's base line, a line
// height below the line's top; kerning pulls each glyph towards the one before it.
void ComposeText(TrueTextState& state, TrueText_Font& font, const TextPlan& plan,
                 ComposedText& out) {
  const TrueTextLayout& layout = plan.layout;
  const int width = layout.image_width;
  const int height = layout.image_height;
  // Premultiplied float accumulation; layers are drawn in list order, each over the layers before
  // it.
  std::vector<float> picture(static_cast<size_t>(width) * height * 4, 0.0f);
  for (size_t layer_index = 0; layer_index < font.layers.size(); ++layer_index) {
    const TextLayer& layer = font.layers[layer_index];
    // Layer offsets in pixels, held to plus or minus kMaxLayerOffset, the same bound
    // ComputeMargins applies when it sizes the margins.
    const float layer_x =
        std::clamp(TrueTextPixels(font, layer.offset_x), -kMaxLayerOffset, kMaxLayerOffset);
    const float layer_y =
        std::clamp(TrueTextPixels(font, layer.offset_y), -kMaxLayerOffset, kMaxLayerOffset);
    const float opacity = layer.opacity;
    for (size_t line_index = 0; line_index < layout.lines.size(); ++line_index) {
      const TrueTextLine& line = layout.lines[line_index];
      // Kerning is tracked from glyph to glyph, so the chain restarts at each line: the first
      // glyph of a line is never pulled towards the last glyph of the line before.
      font.forgetPrevious();
      float pen = layout.lineLeft(line_index, plan.flags);
      // The 1 is the transparent border row at the picture's top; line.top is counted from the
      // content box's top.
      const float line_top = 1.0f + layout.content_top + line.top;
      for (size_t g = 0; g < line.text.size(); ++g) {
        const char16_t character = line.text[g];
        const float advance = line.advances[g];
        // kerning must be called for every character in order, control characters included,
        // because it remembers the previous one; the pen also moves for characters that are not
        // drawn.
        pen += font.kerning(character);
        const float pen_x = 1.0f + layout.content_left + pen;
        pen += advance;
        // Characters below 0x20 take their space but draw nothing.
        if (character < 0x20) continue;
        const GlyphImage* glyph =
            GlyphImageFor(state, font, character, static_cast<int>(layer_index));
        if (glyph->rgba.empty()) continue;
        // Pen and layer positions are rounded to whole pixels (floor of value + 0.5), then the
        // glyph's own left and top are added.
        const int left = static_cast<int>(std::floor(pen_x + layer_x + 0.5f)) + glyph->left;
        const int top = static_cast<int>(std::floor(line_top + layer_y + 0.5f)) + glyph->top;
        for (int y = 0; y < glyph->height; ++y) {
          const int ty = top + y;
          if (ty < 0 || ty >= height) continue;
          for (int x = 0; x < glyph->width; ++x) {
            const int tx = left + x;
            if (tx < 0 || tx >= width) continue;
            const float* s = &glyph->rgba[(static_cast<size_t>(y) * glyph->width + x) * 4];
            const float sa = s[3] * opacity;
            if (sa <= 0.0f) continue;
            float* d = &picture[(static_cast<size_t>(ty) * width + tx) * 4];
            // Premultiplied source-over with the layer opacity on all four channels: a source
            // alpha of 0.5 at opacity 0.5 over opaque white gives d = 0.25 * source colour + 0.75
            // * white.
            for (int k = 0; k < 4; ++k) d[k] = s[k] * opacity + d[k] * (1.0f - sa);
          }
        }
      }
    }
  }
  out.width = width;
  out.height = height;
  // Every byte starts at 0 and the loops below skip the outermost rows and columns, so a one-pixel
  // border on all four sides stays fully transparent.
  out.rgba.assign(picture.size(), 0);
  for (int y = 1; y + 1 < height; ++y) {
    for (int x = 1; x + 1 < width; ++x) {
      const size_t i = (static_cast<size_t>(y) * width + x) * 4;
      // Un-premultiplies into straight-alpha bytes: premultiplied (0.4, 0, 0, 0.5) becomes R = 0.8
      // * 255 + 0.5, truncated to 204, and A = 128.
      const float a = std::clamp(picture[i + 3], 0.0f, 1.0f);
      if (a <= 0.0f) continue;
      for (int k = 0; k < 3; ++k) {
        out.rgba[i + k] =
            static_cast<uint8_t>(std::clamp(picture[i + k] / a, 0.0f, 1.0f) * 255.0f + 0.5f);
      }
      out.rgba[i + 3] = static_cast<uint8_t>(a * 255.0f + 0.5f);
    }
  }
}

// The picture turned by 90 degrees counter-clockwise: (x, y) of a w-wide picture moves to
// (y, w - 1 - x).
std::vector<uint8_t> TurnCounterClockwise(const ComposedText& text) {
  std::vector<uint8_t> out(text.rgba.size());
  const int turned_width = text.height;
  for (int y = 0; y < text.height; ++y) {
    for (int x = 0; x < text.width; ++x) {
      const size_t from = (static_cast<size_t>(y) * text.width + x) * 4;
      // The turned picture is height wide and width tall; in a 3-wide picture, pixel (0, y) lands
      // in row 2 and pixel (2, y) in row 0.
      const size_t to = (static_cast<size_t>(text.width - 1 - x) * turned_width + y) * 4;
      std::copy_n(&text.rgba[from], 4, &out[to]);
    }
  }
  return out;
}

// Copies the picture into its area of the cache texture. Pixel format 1 goes to Direct3D
// unchanged, which keeps B, G, R, A in memory, and to OpenGL as R, G, B, A: the bytes are
// ordered for the back end at hand.
void UploadText(const Texture* texture, const CachedText& entry, const ComposedText& text) {
  // The bytes are a copy, so the Direct3D swap never touches state.last, which LastComposedText
  // hands out.
  std::vector<uint8_t> bytes = entry.rotated ? TurnCounterClockwise(text) : text.rgba;
  const RenderBackend* backend = TheRenderBackend();
  if (backend && backend->kind() == BackendKind::kD3D9) {
    // R and B change places in every four-byte pixel.
    for (size_t i = 0; i + 3 < bytes.size(); i += 4) std::swap(bytes[i], bytes[i + 2]);
  }
  // A turned area is as wide as the picture is tall.
  const int width = entry.rotated ? text.height : text.width;
  const int height = entry.rotated ? text.width : text.height;
  UpdateTextureRegion(texture, bytes.data(), entry.texture_x, entry.texture_y, width, height,
                      RegionFormat::kRGBA);
}

std::string TextKey(const TrueText_Font& font, std::string_view text, float box_width,
                    float box_height, int flags) {
  char size[32];
  std::snprintf(size, sizeof size, "%f", static_cast<double>(font.size));
  char tail[96];
  // Colour is not part of the key: one picture serves every tint, which RenderTrueText applies as
  // the vertex colour.
  std::snprintf(tail, sizeof tail, "]_%f,%f,%d,%d-%d", static_cast<double>(box_width),
                static_cast<double>(box_height), flags, 0, 0);
  std::string key;
  key.reserve(font.name.size() + text.size() + 128);
  // Example: font "arial" at 12, text "Hi", box 0 x 0 and flags 0 give
  // arial12.000000_[Hi]_0.000000,0.000000,0,0-0.
  key.append(font.name).append(size).append("_[").append(text).append(tail);
  return key;
}

// The cached picture of the text, composed and placed now when needed. A text with no
// picture (nothing to draw) or one the cache cannot hold (warned) has no area: null, and
// size stays 0 x 0.
const CachedText* PrepareText(TrueText_Font& font, std::string_view utf8_text, float box_width,
                              float box_height, int flags, TrueTextSize& size) {
  TrueTextState& state = Started();
  // Cleared first so that every early return leaves 0 x 0.
  size = TrueTextSize();
  box_width = Finite(box_width);
  box_height = Finite(box_height);
  // The large region is aged on every request, hit or miss; the small region is not aged here.
  state.large->ageAll();
  const std::string key = TextKey(font, utf8_text, box_width, box_height, flags);
  CachedText* entry = state.small->find(key);
  if (!entry) entry = state.large->find(key);
  // An entry that exists but is not marked rendered keeps its area and is composed again below
  // without a new allocation.
  if (entry && entry->rendered) {
    ++state.counters.cache_hits;
    size = {entry->text_width, entry->text_height};
    return entry;
  }
  const TextPlan plan = PlanText(font, utf8_text, box_width, box_height, flags);
  if (!entry) {
    const int w = plan.layout.image_width;
    const int h = plan.layout.image_height;
    // An empty picture has nothing to draw and takes no area.
    if (w == 0 || h == 0) return nullptr;
    const bool large = w * h > kSmallTextMaxArea || w > kSmallTextMaxWidth || h > kSmallTextMaxHeight;
    TextImageCache& region = large ? *state.large : *state.small;
    // allocate may hand back a turned area (rotated), which UploadText and RenderTrueText both
    // follow.
    entry = region.allocate(key, w, h);
    if (!entry) {
      QUIB_WARNING("TrueText: a text of %dx%d pixels does not fit the text cache; it is not drawn",
                   w, h);
      return nullptr;
    }
  }
  // Composing into state.last overwrites the previous picture, so LastComposedText shows the most
  // recently composed text, which on a cache hit is not the one just drawn.
  ComposeText(state, font, plan, state.last);
  ++state.counters.texts_composed;
  if (state.cache_texture) UploadText(state.cache_texture, *entry, state.last);
  entry->rendered = true;
  entry->offset_x = plan.offset_x;
  entry->offset_y = plan.offset_y;
  // These sizes are what later hits return, without laying the text out again.
  entry->text_width = plan.layout.width;
  entry->text_height = plan.layout.height;
  size = {entry->text_width, entry->text_height};
  return entry;
}

}  // namespace

// Does nothing unless g_config.true_text is set; a second call keeps FreeType and the regions and
// creates the texture at most once.
void TrueTextInit() {
  if (!g_config.true_text) return;
  LogPrintf("TrueText Init");
  TrueTextState& state = State();
  StartFreeType();
  Started();
  // Without a renderer there is no texture: texts are still measured and cached, but
  // RenderTrueText draws nothing.
  if (!state.cache_texture && RendererInitialized()) {
    state.cache_texture =
        CreateUnlistedBlankTexture(kTextCacheSide, kTextCacheSide, true, true, true);
  }
  state.started = true;
}

void TrueTextDestroy() {
  if (!g_config.true_text) return;
  LogPrintf("TrueText Destroy");
  TrueTextState& state = State();
  if (state.cache_texture) DestroyUnlistedTexture(state.cache_texture);
  state.cache_texture = nullptr;
  // Fonts, glyph images and regions are dropped here; GetTrueTextFont and Started() build them
  // again on next use.
  state.fonts.clear();
  state.glyphs.clear();
  state.large.reset();
  state.small.reset();
  state.last = ComposedText();
  ClearSurface(state.scratch);
  state.counters = TrueTextCounters();
  // Closes every open face and then the FreeType library.
  StopFreeType();
  state.started = false;
}

bool TrueTextStarted() { return State().started; }

TrueText_Font* GetTrueTextFont(std::string_view name, float size) {
  TrueTextState& state = Started();
  // A non-finite size becomes 10 before the key is made.
  if (!std::isfinite(size)) size = 10.0f;
  char size_text[32];
  std::snprintf(size_text, sizeof size_text, "%g", static_cast<double>(size));
  // %g shortens the size, so 12 and 12.0 share the key "name-12", while 12.5 gives "name-12.5".
  const std::string key = std::string(name) + "-" + size_text;
  auto it = state.fonts.find(key);
  if (it != state.fonts.end()) return it->second.get();
  // One font per key, kept until TrueTextDestroy; the returned pointer stays valid until then.
  auto font = ReadFontDescriptor(name, size);
  TrueText_Font* result = font.get();
  state.fonts.emplace(key, std::move(font));
  return result;
}

TrueTextSize MeasureTrueText(TrueText_Font& font, std::string_view utf8_text, float box_width,
                             float box_height, int flags) {
  TrueTextSize size;
  // Measuring goes through the same path as drawing, so it may compose, place and upload the
  // picture.
  PrepareText(font, utf8_text, box_width, box_height, flags, size);
  return size;
}

void RenderTrueText(TrueText_Font& font, std::string_view utf8_text, float x, float y,
                    float angle, float box_width, float box_height, int flags, uint32_t color) {
  TrueTextSize size;
  const CachedText* entry = PrepareText(font, utf8_text, box_width, box_height, flags, size);
  TrueTextState& state = State();
  // Nothing is drawn for an empty or refused text, or while no cache texture exists.
  if (!entry || !state.cache_texture) return;
  // Only the inner width - 2 by height - 2 is drawn; the one-pixel transparent border stays
  // outside the quad.
  const float inner_w = static_cast<float>(entry->width - 2);
  const float inner_h = static_cast<float>(entry->height - 2);
  // Corners in text space, clockwise from the top left, starting at the planned offset.
  const float local[4][2] = {{entry->offset_x, entry->offset_y},
                             {entry->offset_x + inner_w, entry->offset_y},
                             {entry->offset_x + inner_w, entry->offset_y + inner_h},
                             {entry->offset_x, entry->offset_y + inner_h}};
  // Texture pixels of the four corners of the inner area.
  const float w = static_cast<float>(entry->width);
  const float h = static_cast<float>(entry->height);
  float texel[4][2];
  if (entry->rotated) {
    const float from[4][2] = {{1, 1}, {w - 1, 1}, {w - 1, h - 1}, {1, h - 1}};
    // Direct3D samples half a texel forward on both axes (the renderer core moves every
    // immediate draw so); along the turned axis the picture runs backwards, so it needs a
    // whole texel back there.
    const RenderBackend* backend = TheRenderBackend();
    const float back = backend && backend->kind() == BackendKind::kD3D9 ? 1.0f : 0.0f;
    // Picture x becomes texture y counted back from w, and picture y becomes texture x, matching
    // TurnCounterClockwise.
    for (int i = 0; i < 4; ++i) {
      texel[i][0] = from[i][1];
      texel[i][1] = w - from[i][0] - back;
    }
  } else {
    const float from[4][2] = {{1, 1}, {w - 1, 1}, {w - 1, h - 1}, {1, h - 1}};
    for (int i = 0; i < 4; ++i) {
      texel[i][0] = from[i][0];
      texel[i][1] = from[i][1];
    }
  }
  const float radians = angle * kDegreesToRadians;
  // Angle 0 skips the trigonometry and gives an exact identity rotation.
  const float cosine = angle != 0.0f ? std::cos(radians) : 1.0f;
  const float sine = angle != 0.0f ? std::sin(radians) : 0.0f;
  RenderVertex quad[4];
  for (int i = 0; i < 4; ++i) {
    // Each corner is rotated about the origin and then moved to (x, y).
    quad[i].x = x + cosine * local[i][0] - sine * local[i][1];
    quad[i].y = y + sine * local[i][0] + cosine * local[i][1];
    quad[i].z = 0.0f;
    quad[i].color = color;
    // Texture coordinates are the corner's texel position over kTextCacheSide, the texture's side
    // in texels.
    quad[i].u = (static_cast<float>(entry->texture_x) + texel[i][0]) / kTextCacheSide;
    quad[i].v = (static_cast<float>(entry->texture_y) + texel[i][1]) / kTextCacheSide;
  }
  // Two triangles, 0-1-2 and 0-2-3, cover the quad.
  static const uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};
  // Pending batched drawing goes out first, so it lies under this quad.
  FlushBatches(kAllBatchLayers);
  SetBlendMode(BlendMode::kAlpha);
  DrawIndexed(quad, 4, kIndices, 6, state.cache_texture, kAddressClamp);
  BindTexture(nullptr);
  // Counts the inner area in pixels, before rotation.
  TheRenderer().drawn_area += static_cast<int64_t>(inner_w * inner_h);
}

const TrueTextCounters& TheTrueTextCounters() { return State().counters; }

std::vector<const TrueText_Font*> LoadedTrueTextFonts() {
  std::vector<const TrueText_Font*> fonts;
  // In key order (name, then the size text), as std::map keeps them.
  for (const auto& entry : State().fonts) fonts.push_back(entry.second.get());
  return fonts;
}
TextImageCache* LargeTextRegion() { return State().large.get(); }
TextImageCache* SmallTextRegion() { return State().small.get(); }
const ComposedText& LastComposedText() { return State().last; }

}  // namespace quib
