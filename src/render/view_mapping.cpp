// The view mapping from design coordinates to the back buffer, and the projection in which
// the plane z = 0 shows design pixels 1:1 after that mapping.
#include <cmath>

#include "render/render.h"
#include "render/render_internal.h"

namespace quib {

void ComputeViewMapping() {
  RendererState& r = TheRenderer();
  const bool usable_design = r.design_width > 0 && r.design_height > 0;
  if (!r.aspect_ratio_correction || !usable_design) {
    r.logical_width = r.back_buffer_width;
    r.logical_height = r.back_buffer_height;
    r.scale_x = r.scale_y = 1.0f;
    r.offset_x = r.offset_y = 0.0f;
    return;
  }
  r.logical_width = r.design_width;
  r.logical_height = r.design_height;
  const float scale_x = static_cast<float>(r.back_buffer_width) / r.design_width;
  const float scale_y = static_cast<float>(r.back_buffer_height) / r.design_height;
  const float scale = scale_y < scale_x ? scale_y : scale_x;
  r.scale_x = r.scale_y = scale;
  // Both products stay within the back-buffer size, so the truncation is safe.
  const int scaled_width = static_cast<int>(r.design_width * scale);
  const int scaled_height = static_cast<int>(r.design_height * scale);
  r.offset_x = static_cast<float>((r.back_buffer_width - scaled_width) / 2);
  r.offset_y = static_cast<float>((r.back_buffer_height - scaled_height) / 2);
}

float WindowToDesignX(float window_x) {
  const RendererState& r = TheRenderer();
  return r.scale_x > 0.0f ? (window_x - r.offset_x) / r.scale_x : window_x;
}

float WindowToDesignY(float window_y) {
  const RendererState& r = TheRenderer();
  return r.scale_y > 0.0f ? (window_y - r.offset_y) / r.scale_y : window_y;
}

void SetProjection(bool render_target, int width, int height, float scale_x, float scale_y,
                   float offset_x, float offset_y) {
  RendererState& r = TheRenderer();
  if (render_target) scale_x = scale_y = 1.0f;
  // A minimised window has no size to project onto: keep the last projection.
  if (!(scale_x > 0.0f) || !(scale_y > 0.0f) || width <= 0 || height <= 0) return;
  const float pw = width / scale_x;
  const float ph = height / scale_y;
  r.projected_width = pw;
  r.projected_height = ph;
  r.shift_x = offset_x / scale_x - pw / 2;
  r.shift_y = offset_y / scale_y - ph / 2;

  const float hw = kNearPlane / kEyeDistance * pw / 2;
  const float hh = kNearPlane / kEyeDistance * ph / 2;
  const float left = -hw;
  const float right = hw;
  float bottom = hh;
  float top = -hh;
  // y grows downwards; OpenGL render targets are built the other way up so that they come
  // out upright when sampled.
  RenderBackend* backend = TheRenderBackend();
  if (render_target && backend && backend->kind() == BackendKind::kOpenGL) {
    bottom = -hh;
    top = hh;
  }
  const float n = kNearPlane;
  const float f = kFarPlane;
  Matrix4 m;
  m.m[0][0] = 2 * n / (right - left);
  m.m[1][1] = 2 * n / (top - bottom);
  m.m[2][0] = (left + right) / (left - right);
  m.m[2][1] = (top + bottom) / (bottom - top);
  m.m[2][2] = f / (f - n);
  m.m[2][3] = 1;
  m.m[3][2] = n * f / (n - f);
  Core().projection = m;
  if (RenderBackend* active = ActiveBackend()) active->setProjection(m);
}

void SetScreenProjection() {
  const RendererState& r = TheRenderer();
  SetProjection(false, r.back_buffer_width, r.back_buffer_height, r.scale_x, r.scale_y,
                r.offset_x, r.offset_y);
}

const Matrix4& CurrentProjection() { return Core().projection; }

}  // namespace quib
