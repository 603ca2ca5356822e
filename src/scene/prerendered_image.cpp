#include "scene/prerendered_image.h"

#include "base/engine_config.h"
#include "render/render.h"
#include "render/texture.h"
#include "scene/game_class.h"

namespace quib {

void PrerenderedImage::release() {
  if (texture_) ReleaseTexture(texture_);
  texture_ = nullptr;
}

bool PrerenderedImage::capture(bool layer_capture, const std::function<void()>& draw) {
  release();
  alpha_ = 1;
  const RendererState& renderer = TheRenderer();
  Texture* texture =
      CreateBlankTexture(renderer.logical_width, renderer.logical_height, 0, 0,
                         /*has_alpha=*/layer_capture, /*with_depth=*/g_config.zbuffer,
                         /*render_target=*/true, /*dynamic=*/false, /*keep_32_bits=*/false);
  if (!texture) return false;
  if (!BeginRenderToTexture(texture, 0)) {
    ReleaseTexture(texture);
    return false;
  }
  // Kept to itself until the capture is done: a callback inside draw may release or replace
  // this snapshot meanwhile. (A fatal error inside draw ends the engine.)
  if (layer_capture) {
    SetBlendMode(BlendMode::kMax);
    SetColorMask(false, false, false, true);
    draw();
    SetBlendMode(BlendMode::kAlpha);
    SetColorMask(true, true, true, false);
  }
  draw();
  if (layer_capture) {
    SetBlendMode(BlendMode::kAlpha);
    SetColorMask(true, true, true, true);
  }
  EndRenderToTexture();
  release();
  texture_ = texture;
  alpha_ = 1;
  return true;
}

void PrerenderedImage::draw(const GameClass& node) const {
  if (!texture_) return;
  const RendererState& renderer = TheRenderer();
  NodeTransform t = node.effectiveTransform();
  DrawImage(t.x, t.y, 0, static_cast<float>(renderer.logical_width),
            static_cast<float>(renderer.logical_height), 0, 0, 1, 1, texture_, t.angle, alpha_,
            t.scale_x, t.scale_y, nullptr, 0, 0, 0, 0, 0, 0);
}

}  // namespace quib
