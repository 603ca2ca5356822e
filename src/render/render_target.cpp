// Drawing into render-target textures.
#include "diag/log.h"
#include "render/render.h"
#include "render/render_internal.h"
#include "render/texture.h"

namespace quib {

// Queued quads and any earlier target are finished first. An open scene is closed and remembered,
// because the target is drawn outside it.
bool BeginRenderToTexture(Texture* texture, uint32_t clear_argb) {
  if (!texture || texture->render_buffer == 0) {
    QUIB_ERROR("BeginRenderToTexture - texture is not a render target");
  }
  FlushBatches(kAllBatchLayers);
  EndRenderToTexture();
  RenderBackend* backend = ActiveBackend();
  if (!backend) return false;
  RendererState& r = TheRenderer();
  r.scene_was_open = r.in_scene;
  if (r.in_scene) {
    r.in_scene = false;
    backend->endScene();
  }
  // The cached binding is invalidated, so the next draw binds its texture again.
  r.bound_handle = -1;
  if (!backend->beginRenderTarget(texture->render_buffer, clear_argb, kClearDepth,
                                  texture->with_depth)) {
    // If the device refuses the target, the scene closed above is reopened and the call fails.
    const bool reopen = r.scene_was_open;
    r.scene_was_open = false;
    if (reopen) BeginScene();
    return false;
  }
  // The projection covers the texture's allocated size. For example, an OpenGL target requested at
  // 200x150 is allocated, and so projected, at 256x256.
  SetProjection(true, texture->texture_width, texture->texture_height, 1, 1, 0, 0);
  r.render_target_active = true;
  Core().target_texture = texture;
  return true;
}

void EndRenderToTexture() {
  RendererState& r = TheRenderer();
  if (!r.render_target_active) return;
  FlushBatches(kAllBatchLayers);
  r.bound_handle = -1;
  r.render_target_active = false;
  Core().target_texture = nullptr;
  if (RenderBackend* backend = ActiveBackend()) backend->endRenderTarget();
  SetScreenProjection();
  // scene_was_open is cleared before BeginScene, so the closed scene is reopened only once.
  if (r.scene_was_open) {
    r.scene_was_open = false;
    BeginScene();
  }
}

}  // namespace quib
