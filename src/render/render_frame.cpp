// Clearing, opening and closing the scene, presenting, and the frame sequence around the
// scripts' render callback.
#include "base/engine_config.h"
#include "render/render.h"
#include "render/render_internal.h"

namespace quib {

// Colour is cleared to transparent black. Depth is always cleared on OpenGL, but on D3D9 only when
// a depth buffer was requested.
bool ClearBackBuffer() {
  RenderBackend* backend = ActiveBackend();
  if (!backend) return false;
  const bool clear_depth = backend->kind() == BackendKind::kOpenGL || TheRenderer().zbuffer;
  backend->clear(0x00000000u, kClearDepth, clear_depth);
  return true;
}

bool BeginScene() {
  RendererState& r = TheRenderer();
  // An already open scene returns success before the projection and batch layer are reset again.
  if (r.in_scene) return true;
  RenderBackend* backend = ActiveBackend();
  if (!backend) return false;
  // These resets happen before the device scene opens. If beginScene fails, in_scene stays false
  // and the caller skips the frame.
  SetScreenProjection();
  SetBatchLayer(0);
  if (!backend->beginScene()) return false;
  r.in_scene = true;
  return true;
}

void EndScene() {
  RendererState& r = TheRenderer();
  if (!r.in_scene) return;
  r.in_scene = false;
  if (RenderBackend* backend = ActiveBackend()) backend->endScene();
}

bool PresentFrame() {
  RenderBackend* backend = ActiveBackend();
  if (!backend) return false;
  switch (backend->present()) {
    case PresentResult::kOk:
      return true;
    case PresentResult::kDeviceLost:
      // Only a lost device raises the process flag. A plain failure just returns false.
      g_process.device_lost = true;
      return false;
    case PresentResult::kFailed:
      break;
  }
  return false;
}

void ResetFrameStatistics() {
  RendererState& r = TheRenderer();
  r.drawn_triangles = 0;
  r.drawn_area = 0;
  r.draw_calls = 0;
  r.quads_submitted = 0;
  r.quads_skipped = 0;
}

bool BeginFrameRendering() {
  // The clear's result is ignored. EndRenderToTexture then closes any target left open, which can
  // itself reopen the scene.
  ClearBackBuffer();
  if (!BeginScene()) return false;
  EndRenderToTexture();
  ResetFrameStatistics();
  SetBlendMode(BlendMode::kAlpha);
  return true;
}

void EndFrameRendering() {
  // Every layer is drawn while the scene is still open, so queued quads reach the device inside
  // it.
  FlushBatches(kAllBatchLayers);
  EndScene();
}

}  // namespace quib
