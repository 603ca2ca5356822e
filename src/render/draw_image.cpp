// The sprite quad: scale, mirror, rotation about the hotspot and about the screen axes,
// texture scroll and the address-mode rule, then into the batches.
#include <cmath>
#include <utility>

#include "diag/log.h"
#include "render/render.h"
#include "render/render_internal.h"
#include "render/texture.h"

namespace quib {
namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kAddressSteps = 4095.0f;

// True when coordinate * 4095, truncated towards zero, lies in 0..4095: clamp can then show
// it. Compared as floats so that no NaN or huge value is converted to an integer.
bool InsideClampRange(float coordinate) {
  const float steps = coordinate * kAddressSteps;
  return steps > -1.0f && steps < kAddressSteps + 1.0f;
}

// Turns (a, b) about (ca, cb) by the angle whose cosine and sine are given.
void Rotate(float& a, float& b, float ca, float cb, float cosine, float sine) {
  const float da = a - ca;
  const float db = b - cb;
  a = ca + cosine * da - sine * db;
  b = cb + sine * da + cosine * db;
}

// The truncated product as a statistic, with NaN and overflow kept out of the conversion.
int64_t AreaStatistic(float width, float height, float scale_x, float scale_y) {
  const double area = static_cast<double>(width) * height * scale_x * scale_y;
  if (!(area > 0.0)) return 0;
  constexpr double kLimit = 1e15;
  return static_cast<int64_t>(area < kLimit ? area : kLimit);
}

// DrawImage's body, inlined into the sprite draws too: passing its twenty-one arguments
// through the stack costs a sprite more than some of its arithmetic.
[[gnu::always_inline]] inline void DrawImageBody(
    float x, float y, float z, float width, float height, float u0, float v0, float u1, float v1,
    const Texture* texture, float angle, float alpha, float scale_x, float scale_y,
    const float* color, float hotspot_x, float hotspot_y, float scroll_u, float scroll_v,
    float rotation_x, float rotation_y) {
  if (width == 0 || height == 0 || scale_x == 0 || scale_y == 0 || alpha == 0) return;
  alpha = alpha < 0 ? 0 : (alpha > 1 ? 1 : alpha);
  if (scale_x < 0) {
    scale_x = -scale_x;
    std::swap(u0, u1);
    hotspot_x = width - hotspot_x;
  }
  if (scale_y < 0) {
    scale_y = -scale_y;
    std::swap(v0, v1);
    hotspot_y = height - hotspot_y;
  }
  if (scroll_u != 0 || scroll_v != 0) {
    const float du = std::fmod(scroll_u, 1.0f);
    const float dv = std::fmod(scroll_v, 1.0f);
    u0 += du;
    u1 += du;
    v0 += dv;
    v1 += dv;
  }
  const int address_mode = InsideClampRange(u0) && InsideClampRange(v0) && InsideClampRange(u1) &&
                                   InsideClampRange(v1)
                               ? kAddressClamp
                               : kAddressWrap;
  // A quad nothing turns about the screen axes goes straight into its batch. The calls come
  // before the quad's values are made, so that these need not be kept across them.
  RendererState& renderer = TheRenderer();
  const bool flat = rotation_x == 0 && rotation_y == 0;
  BatchLayer* layer = flat ? BatchLayerForQuad(texture, address_mode) : nullptr;

  // An unrotated quad (the common sprite) takes the exact cosine and sine of 0 without the
  // trigonometry.
  const bool rotated = angle != 0;
  const float radians = angle * kDegreesToRadians;
  const float cos_a = rotated ? std::cos(radians) : 1.0f;
  const float sin_a = rotated ? std::sin(radians) : 0.0f;
  const float left = -hotspot_x * scale_x;
  const float right = (width - hotspot_x) * scale_x;
  const float top = -hotspot_y * scale_y;
  const float bottom = (height - hotspot_y) * scale_y;
  const float corners[4][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
  const float uvs[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
  const uint32_t argb = color ? PackColor(color[0], color[1], color[2], alpha)
                              : PackColor(1.0f, 1.0f, 1.0f, alpha);
  const int64_t area = AreaStatistic(width, height, scale_x, scale_y);

  RenderVertex quad[4];
  if (rotated) {
    for (int i = 0; i < 4; ++i) {
      const float px = corners[i][0];
      const float py = corners[i][1];
      quad[i] = {x + cos_a * px - sin_a * py, y + sin_a * px + cos_a * py, z, argb, uvs[i][0],
                 uvs[i][1]};
    }
  } else {
    // The axis-aligned quad, written out: the same sums with cos 1 and sin 0 (the product
    // with 0 keeps the sign of a zero corner as the general formula does).
    quad[0] = {x + left - 0.0f * top, y + 0.0f * left + top, z, argb, u0, v0};
    quad[1] = {x + right - 0.0f * top, y + 0.0f * right + top, z, argb, u1, v0};
    quad[2] = {x + right - 0.0f * bottom, y + 0.0f * right + bottom, z, argb, u1, v1};
    quad[3] = {x + left - 0.0f * bottom, y + 0.0f * left + bottom, z, argb, u0, v1};
  }
  if (rotation_x != 0) {
    const float t = rotation_x * kDegreesToRadians;
    const float c = std::cos(t);
    const float s = std::sin(t);
    for (RenderVertex& vertex : quad) Rotate(vertex.y, vertex.z, y, z, c, s);
  }
  if (rotation_y != 0) {
    const float t = rotation_y * kDegreesToRadians;
    const float c = std::cos(t);
    const float s = std::sin(t);
    for (RenderVertex& vertex : quad) Rotate(vertex.x, vertex.z, x, z, c, s);
  }
  if (layer) {
    WritePreparedQuad(*layer, quad);
  } else if (flat) {
    // No batch layers (BatchLayerForQuad counted the quad): drawn on its own.
    DrawIndexed(quad, 4, kQuadIndices, 6, texture, address_mode);
  } else {
    QueueQuad(quad, texture, address_mode);
  }
  renderer.drawn_area += area;
}

[[gnu::always_inline]] inline void DrawSpriteRect(const Texture* texture, const SpriteRect& rect,
                                                  float x, float y, float z, float angle,
                                                  float alpha, float scale_x, float scale_y,
                                                  const float* color, float scroll_u,
                                                  float scroll_v, float rotation_x,
                                                  float rotation_y) {
  DrawImageBody(x, y, z, rect.width, rect.height, rect.u0, rect.v0, rect.u1, rect.v1, texture,
                angle, alpha, scale_x, scale_y, color, rect.hotspot_x, rect.hotspot_y, scroll_u,
                scroll_v, rotation_x, rotation_y);
}

bool TextureGiven(const Texture* texture, std::string_view sprite) {
  if (texture) return true;
  LogPrintf("DrawSprite: no texture for sprite <%.*s>", static_cast<int>(sprite.size()),
            sprite.data());
  return false;
}

}  // namespace

void DrawImage(float x, float y, float z, float width, float height, float u0, float v0, float u1,
               float v1, const Texture* texture, float angle, float alpha, float scale_x,
               float scale_y, const float* color, float hotspot_x, float hotspot_y,
               float scroll_u, float scroll_v, float rotation_x, float rotation_y) {
  DrawImageBody(x, y, z, width, height, u0, v0, u1, v1, texture, angle, alpha, scale_x, scale_y,
                color, hotspot_x, hotspot_y, scroll_u, scroll_v, rotation_x, rotation_y);
}

void DrawSprite(const Texture* texture, std::string_view sprite, float x, float y, float z,
                float angle, float alpha, float scale_x, float scale_y, const float* color,
                float scroll_u, float scroll_v, float rotation_x, float rotation_y) {
  if (!TextureGiven(texture, sprite)) return;
  DrawSpriteRect(texture, GetSpriteRect(texture, sprite), x, y, z, angle, alpha, scale_x, scale_y,
                 color, scroll_u, scroll_v, rotation_x, rotation_y);
}

void DrawSprite(SpriteRectCache& cache, const Texture* texture, std::string_view sprite, float x,
                float y, float z, float angle, float alpha, float scale_x, float scale_y,
                const float* color, float scroll_u, float scroll_v, float rotation_x,
                float rotation_y) {
  if (!TextureGiven(texture, sprite)) return;
  DrawSpriteRect(texture, GetSpriteRect(cache, texture, sprite), x, y, z, angle, alpha, scale_x,
                 scale_y, color, scroll_u, scroll_v, rotation_x, rotation_y);
}

void DrawSprite(SpriteRectCache& cache, const Texture* texture, std::string_view sprite, float x,
                float y, float z, float angle, float alpha, float scale_x, float scale_y,
                const float* color) {
  if (!TextureGiven(texture, sprite)) return;
  DrawSpriteRect(texture, GetSpriteRect(cache, texture, sprite), x, y, z, angle, alpha, scale_x,
                 scale_y, color, 0, 0, 0, 0);
}

void DrawBox(float x, float y, float z, float width, float height, float angle, float alpha,
             float scale, const float* color) {
  DrawImage(x, y, z, width, height, 0, 0, 1, 1, nullptr, angle, alpha, scale, scale, color, 0, 0,
            0, 0, 0, 0);
}

}  // namespace quib
