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
#include "text/text_renderer.h"
#include "text/utf8_text.h"

namespace quib {
namespace {

constexpr float kDegreesToRadians = 0.017453292f;
// Texts above this area, width or height go to the large region.
constexpr int kSmallTextMaxArea = 4799;
constexpr int kSmallTextMaxWidth = 159;
constexpr int kSmallTextMaxHeight = 49;

// One glyph of one layer, coloured and blurred, premultiplied R, G, B, A floats.
struct GlyphImage {
  int width = 0;
  int height = 0;
  int left = 0;  // from the pen position
  int top = 0;   // from the top of the line
  std::vector<float> rgba;
};

struct TrueTextState {
  bool started = false;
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
  if (!state.large) {
    state.large = std::make_unique<TextImageCache>(0, 0, kTextCacheSide, kLargeRegionHeight);
    state.small =
        std::make_unique<TextImageCache>(0, kLargeRegionHeight, kTextCacheSide, kSmallRegionHeight);
  }
  if (!FreeTypeStarted()) StartFreeType();
  return state;
}

float DpFactor() {
  const RendererState& renderer = TheRenderer();
  return renderer.design_height > 0 ? static_cast<float>(renderer.back_buffer_height) /
                                          static_cast<float>(renderer.design_height)
                                    : 1.0f;
}

float Finite(float value) { return std::isfinite(value) && value > 0.0f ? value : 0.0f; }

// The text laid out, with everything the picture needs.
struct TextPlan {
  std::u16string text;
  TextLayout plain;                // lines without alignment
  std::vector<float> line_shifts;  // each line's shift within the block
  float origin_x = 0.0f;           // the block's top-left relative to the drawing position
  float origin_y = 0.0f;
  float baseline0 = 0.0f;  // the layout's first base line
  float width = 0.0f;
  float height = 0.0f;
  int image_width = 0;
  int image_height = 0;
  float pad_left = 0.0f;  // from the picture's inner edge to the block's left and top
  float pad_top = 0.0f;
};

float Pixels(const TrueText_Font& font, const TextLength& length) {
  const float value = LengthPixels(length, font.size, DpFactor());
  return std::isfinite(value) ? std::clamp(value, -4096.0f, 4096.0f) : 0.0f;
}

TextPlan PlanText(TrueText_Font& font, std::string_view utf8_text, float box_width,
                  float box_height, int flags) {
  TextPlan plan;
  plan.text = DecodeUtf8(utf8_text, kMaxLayoutCharacters);
  font.prepare();
  LayoutMetrics metrics;
  metrics.font_size = font.line_height;
  metrics.space_length = font.advance(u' ') + Pixels(font, font.word_spacing);
  metrics.character_spacing = Pixels(font, font.letter_spacing);
  metrics.line_spacing = Pixels(font, font.line_spacing);
  metrics.paragraph_spacing = Pixels(font, font.paragraph_spacing);
  LayoutRequest request;
  request.box_width = Finite(box_width);
  request.box_height = Finite(box_height);
  request.flags = flags;
  request.asian_wrapping = TheTextRenderer().asian_wrapping;
  TextLayout aligned;
  ComputeTextLayout(metrics, font, plan.text, request, aligned);
  request.flags = kAlignLeft | kAlignTop | kAlignBlockLeft | kAlignBlockTop;
  ComputeTextLayout(metrics, font, plan.text, request, plan.plain);
  plan.baseline0 = std::floor(metrics.font_size * 0.7f + 1.0f);

  // Alignment moves whole lines: each line's shift is what it moved, the block's origin the
  // least of them.
  size_t first = 0;
  bool any = false;
  float content_width = 0.0f;
  for (int count : plan.plain.line_glyph_counts) {
    float shift = 0.0f;
    if (count > 0 && first < aligned.glyphs.size()) {
      shift = aligned.glyphs[first].x - plan.plain.glyphs[first].x;
      if (!any || shift < plan.origin_x) plan.origin_x = shift;
      if (!any) plan.origin_y = aligned.glyphs[first].y - plan.plain.glyphs[first].y;
      any = true;
    }
    plan.line_shifts.push_back(shift);
    first += static_cast<size_t>(count);
  }
  first = 0;
  for (size_t line = 0; line < plan.line_shifts.size(); ++line) {
    const int count = plan.plain.line_glyph_counts[line];
    plan.line_shifts[line] -= plan.origin_x;
    if (count > 0) {
      const LaidOutGlyph& last = plan.plain.glyphs[first + static_cast<size_t>(count) - 1];
      content_width = std::max(content_width, last.x + last.advance + plan.line_shifts[line]);
    }
    first += static_cast<size_t>(count);
  }
  if (!any) return plan;

  const float clip_left = Pixels(font, font.clip_left);
  const float clip_top = Pixels(font, font.clip_top);
  plan.width = content_width + (font.margin_right - font.margin_left) - clip_left -
               Pixels(font, font.clip_right);
  plan.height = plan.plain.text_height - font.descender +
                (font.margin_bottom - font.margin_top) - clip_top - Pixels(font, font.clip_bottom);
  plan.pad_left = -font.margin_left - clip_left;
  plan.pad_top = -font.margin_top - clip_top;
  if (!(plan.width > 0.0f) || !(plan.height > 0.0f) || plan.width > 65536.0f ||
      plan.height > 65536.0f) {
    plan.width = plan.height = 0.0f;
    return plan;
  }
  plan.image_width = static_cast<int>(std::ceil(plan.width)) + 2;
  plan.image_height = static_cast<int>(std::ceil(plan.height)) + 2;
  return plan;
}

// Blurs premultiplied pixels along one axis with the weights c (1 - c |i|), c = 1 / (n + 1).
void BlurAxis(std::vector<float>& rgba, int width, int height, int n, bool horizontal) {
  const float c = 1.0f / static_cast<float>(n + 1);
  std::vector<float> out(rgba.size(), 0.0f);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      float sum[4] = {0, 0, 0, 0};
      for (int i = -n; i <= n; ++i) {
        const int sx = horizontal ? x + i : x;
        const int sy = horizontal ? y : y + i;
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

float Channel(uint32_t color, int shift) {
  return static_cast<float>((color >> shift) & 0xFF) / 255.0f;
}

const GlyphImage* GlyphImageFor(TrueTextState& state, TrueText_Font& font, char16_t character,
                                int layer_index) {
  char head[64];
  std::snprintf(head, sizeof head, "-%f-%d-%d", static_cast<double>(font.size),
                static_cast<int>(character), layer_index);
  const std::string key = font.name + head;
  auto it = state.glyphs.find(key);
  if (it != state.glyphs.end()) return &it->second;

  const TextLayer& layer = font.layers[static_cast<size_t>(layer_index)];
  GlyphImage image;
  TrueTextGlyphMetrics metrics;
  ++state.counters.glyph_images_rendered;
  if (font.renderGlyph(character, state.scratch, layer.outline, metrics)) {
    const int n = static_cast<int>(std::lround(
        std::clamp(Pixels(font, layer.blur), 0.0f, kMaxLayerBlur)));
    image.width = metrics.width + 2 * n;
    image.height = metrics.height + 2 * n;
    image.left = metrics.left - n;
    image.top = metrics.top - n;
    image.rgba.assign(static_cast<size_t>(image.width) * image.height * 4, 0.0f);
    for (int y = 0; y < metrics.height; ++y) {
      const float t = metrics.height > 0 ? static_cast<float>(y) / metrics.height : 0.0f;
      float rgb[3];
      for (int k = 0; k < 3; ++k) {
        const int shift = 16 - 8 * k;
        rgb[k] = Channel(layer.color_start, shift) +
                 (Channel(layer.color_end, shift) - Channel(layer.color_start, shift)) * t;
      }
      for (int x = 0; x < metrics.width; ++x) {
        const float alpha =
            state.scratch.pixels[(static_cast<size_t>(y) * metrics.width + x) * 4 + 3] / 255.0f;
        float* p = &image.rgba[(static_cast<size_t>(y + n) * image.width + x + n) * 4];
        for (int k = 0; k < 3; ++k) p[k] = rgb[k] * alpha;
        p[3] = alpha;
      }
    }
    if (n > 0) {
      BlurAxis(image.rgba, image.width, image.height, n, true);
      BlurAxis(image.rgba, image.width, image.height, n, false);
    }
  }
  return &state.glyphs.emplace(key, std::move(image)).first->second;
}

// Composes the text's layers into a picture of plan.image_width x plan.image_height.
void ComposeText(TrueTextState& state, TrueText_Font& font, const TextPlan& plan,
                 ComposedText& out) {
  const int width = plan.image_width;
  const int height = plan.image_height;
  std::vector<float> picture(static_cast<size_t>(width) * height * 4, 0.0f);
  for (size_t layer_index = 0; layer_index < font.layers.size(); ++layer_index) {
    const TextLayer& layer = font.layers[layer_index];
    const float layer_x = std::clamp(Pixels(font, layer.offset_x), -kMaxLayerOffset, kMaxLayerOffset);
    const float layer_y = std::clamp(Pixels(font, layer.offset_y), -kMaxLayerOffset, kMaxLayerOffset);
    const float opacity = layer.opacity;
    size_t first = 0;
    for (size_t line = 0; line < plan.line_shifts.size(); ++line) {
      const int count = plan.plain.line_glyph_counts[line];
      font.forgetPrevious();
      float kerning = 0.0f;
      for (size_t g = first; g < first + static_cast<size_t>(count); ++g) {
        const LaidOutGlyph& at = plan.plain.glyphs[g];
        const auto character = static_cast<char16_t>(at.glyph);
        kerning += font.kerning(character);
        const GlyphImage* glyph =
            GlyphImageFor(state, font, character, static_cast<int>(layer_index));
        if (glyph->rgba.empty()) continue;
        const float pen_x = 1.0f + plan.pad_left + at.x + plan.line_shifts[line] + kerning;
        const float line_top = 1.0f + plan.pad_top + at.y - plan.baseline0;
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
            for (int k = 0; k < 4; ++k) d[k] = s[k] * opacity + d[k] * (1.0f - sa);
          }
        }
      }
      first += static_cast<size_t>(count);
    }
  }
  out.width = width;
  out.height = height;
  out.rgba.assign(picture.size(), 0);
  for (int y = 1; y + 1 < height; ++y) {
    for (int x = 1; x + 1 < width; ++x) {
      const size_t i = (static_cast<size_t>(y) * width + x) * 4;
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
  std::vector<uint8_t> bytes = entry.rotated ? TurnCounterClockwise(text) : text.rgba;
  const RenderBackend* backend = TheRenderBackend();
  if (backend && backend->kind() == BackendKind::kD3D9) {
    for (size_t i = 0; i + 3 < bytes.size(); i += 4) std::swap(bytes[i], bytes[i + 2]);
  }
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
  std::snprintf(tail, sizeof tail, "]_%f,%f,%d,%d-%d", static_cast<double>(box_width),
                static_cast<double>(box_height), flags, 0, 0);
  std::string key;
  key.reserve(font.name.size() + text.size() + 128);
  key.append(font.name).append(size).append("_[").append(text).append(tail);
  return key;
}

// The cached picture of the text, composed and placed now when needed; null when the text is
// empty or larger than the cache (warned). size gets the measured text in either case.
const CachedText* PrepareText(TrueText_Font& font, std::string_view utf8_text, float box_width,
                              float box_height, int flags, TrueTextSize& size) {
  TrueTextState& state = Started();
  box_width = Finite(box_width);
  box_height = Finite(box_height);
  state.large->ageAll();
  const std::string key = TextKey(font, utf8_text, box_width, box_height, flags);
  CachedText* entry = state.small->find(key);
  if (!entry) entry = state.large->find(key);
  if (entry && entry->rendered) {
    ++state.counters.cache_hits;
    size = {entry->text_width, entry->text_height};
    return entry;
  }
  const TextPlan plan = PlanText(font, utf8_text, box_width, box_height, flags);
  size = {plan.width, plan.height};
  if (!entry) {
    const int w = plan.image_width;
    const int h = plan.image_height;
    if (w == 0 || h == 0) return nullptr;
    const bool large = w * h > kSmallTextMaxArea || w > kSmallTextMaxWidth || h > kSmallTextMaxHeight;
    TextImageCache& region = large ? *state.large : *state.small;
    entry = region.allocate(key, w, h);
    if (!entry) {
      QUIB_WARNING("TrueText: a text of %dx%d pixels does not fit the text cache; it is not drawn",
                   w, h);
      return nullptr;
    }
  }
  ComposeText(state, font, plan, state.last);
  ++state.counters.texts_composed;
  if (state.cache_texture) UploadText(state.cache_texture, *entry, state.last);
  entry->rendered = true;
  entry->offset_x = plan.origin_x - plan.pad_left;
  entry->offset_y = plan.origin_y - plan.pad_top;
  entry->text_width = plan.width;
  entry->text_height = plan.height;
  return entry;
}

}  // namespace

void TrueTextInit() {
  if (!g_config.true_text) return;
  LogPrintf("TrueText Init");
  TrueTextState& state = State();
  StartFreeType();
  Started();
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
  state.fonts.clear();
  state.glyphs.clear();
  state.large.reset();
  state.small.reset();
  state.last = ComposedText();
  ClearSurface(state.scratch);
  state.counters = TrueTextCounters();
  StopFreeType();
  state.started = false;
}

bool TrueTextStarted() { return State().started; }

TrueText_Font* GetTrueTextFont(std::string_view name, float size) {
  TrueTextState& state = Started();
  if (!std::isfinite(size)) size = 10.0f;
  char size_text[32];
  std::snprintf(size_text, sizeof size_text, "%g", static_cast<double>(size));
  const std::string key = std::string(name) + "-" + size_text;
  auto it = state.fonts.find(key);
  if (it != state.fonts.end()) return it->second.get();
  auto font = ReadFontDescriptor(name, size);
  TrueText_Font* result = font.get();
  state.fonts.emplace(key, std::move(font));
  return result;
}

TrueTextSize LayoutTrueText(TrueText_Font& font, std::string_view utf8_text, float box_width,
                            float box_height, int flags) {
  TrueTextSize size;
  PrepareText(font, utf8_text, box_width, box_height, flags, size);
  return size;
}

void RenderTrueText(TrueText_Font& font, std::string_view utf8_text, float x, float y,
                    float angle, float box_width, float box_height, int flags, uint32_t color) {
  TrueTextSize size;
  const CachedText* entry = PrepareText(font, utf8_text, box_width, box_height, flags, size);
  TrueTextState& state = State();
  if (!entry || !state.cache_texture) return;
  const float inner_w = static_cast<float>(entry->width - 2);
  const float inner_h = static_cast<float>(entry->height - 2);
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
  const float cosine = angle != 0.0f ? std::cos(radians) : 1.0f;
  const float sine = angle != 0.0f ? std::sin(radians) : 0.0f;
  RenderVertex quad[4];
  for (int i = 0; i < 4; ++i) {
    quad[i].x = x + cosine * local[i][0] - sine * local[i][1];
    quad[i].y = y + sine * local[i][0] + cosine * local[i][1];
    quad[i].z = 0.0f;
    quad[i].color = color;
    quad[i].u = (static_cast<float>(entry->texture_x) + texel[i][0]) / kTextCacheSide;
    quad[i].v = (static_cast<float>(entry->texture_y) + texel[i][1]) / kTextCacheSide;
  }
  static const uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};
  FlushBatches(kAllBatchLayers);
  SetBlendMode(BlendMode::kAlpha);
  DrawIndexed(quad, 4, kIndices, 6, state.cache_texture, kAddressClamp);
  BindTexture(nullptr);
  TheRenderer().drawn_area += static_cast<int64_t>(inner_w * inner_h);
}

const TrueTextCounters& TheTrueTextCounters() { return State().counters; }

std::vector<const TrueText_Font*> LoadedTrueTextFonts() {
  std::vector<const TrueText_Font*> fonts;
  for (const auto& entry : State().fonts) fonts.push_back(entry.second.get());
  return fonts;
}
TextImageCache* LargeTextRegion() { return State().large.get(); }
TextImageCache* SmallTextRegion() { return State().small.get(); }
const ComposedText& LastComposedText() { return State().last; }

}  // namespace quib
