// The renderer state, the choice and life of the back end, and display changes.
#include <utility>

#include "base/engine_config.h"
#include "diag/log.h"
#include "diag/profile.h"
#include "render/render.h"
#include "render/render_internal.h"
#include "render/texture.h"

namespace quib {
namespace {

// The back end the settings select, chosen once for the life of the process.
std::unique_ptr<RenderBackend> MakeConfiguredBackend(bool use_opengl) {
  return use_opengl ? CreateOpenGLBackend() : CreateD3D9Backend();
}

}  // namespace

namespace render_detail {
// constinit makes this constant-initialised, so it holds its initial values before any dynamic
// initialiser runs.
constinit RendererState g_renderer;
}  // namespace render_detail

RendererCore& Core() {
  // Built on first use. It keeps the back end object alive until DestroyRenderBackend.
  static RendererCore core;
  return core;
}

RenderBackend* ActiveBackend() {
  RendererCore& core = Core();
  // Null between CloseRenderer and the next successful InitRenderer, even though the back end
  // object still exists. TheRenderBackend below returns that object regardless.
  return core.initialized ? core.backend.get() : nullptr;
}

RenderBackend* TheRenderBackend() { return Core().backend.get(); }
bool RendererInitialized() { return Core().initialized; }

// use_opengl matters only until the first InitRenderer creates the back end. Later changes to it
// are not seen.
void ApplyRendererConfig() {
  RendererState& r = TheRenderer();
  r.use_opengl = g_config.opengl;
  r.design_width = g_config.width;
  r.design_height = g_config.height;
  r.window_width = g_config.window_width;
  r.window_height = g_config.window_height;
  r.full_screen = g_config.full_screen;
  r.bit16 = g_config.bit16;
  r.tex_16bit = g_config.tex_16bit;
  r.tex_force_dxt = g_config.tex_force_dxt;
  r.tex_force_power_of_2 = g_config.tex_force_power_of_2;
  r.zbuffer = g_config.zbuffer;
  r.vsync = g_config.vsync;
}

void InstallRenderBackend(std::unique_ptr<RenderBackend> backend) {
  RendererCore& core = Core();
  // A back end that is still initialised is shut down before it is replaced.
  if (core.initialized) CloseRenderer();
  core.backend = std::move(backend);
}

void InitRenderer() {
  ProfileSection section("renderer_init");
  RendererState& r = TheRenderer();
  RendererCore& core = Core();
  LogPrintf("InitRenderer - width=%d height=%d fullScreen=%s", r.back_buffer_width,
            r.back_buffer_height, r.full_screen ? "true" : "false");
  // Reinitialising first closes the current device, which draws the queued batches.
  if (core.initialized) CloseRenderer();
  // The back end is chosen once; later calls (display changes) reuse it.
  if (!core.backend) core.backend = MakeConfiguredBackend(r.use_opengl);
  const bool opengl = core.backend->kind() == BackendKind::kOpenGL;
  LogPrintf(opengl ? "Init Renderer - OpenGL" : "Init Renderer - Direct3D");

  BackendSettings settings;
  settings.back_buffer_width = r.back_buffer_width;
  settings.back_buffer_height = r.back_buffer_height;
  settings.full_screen = r.full_screen;
  settings.bit16 = r.bit16;
  settings.zbuffer = r.zbuffer;
  settings.vsync = r.vsync;
  // On failure the half-built device is shut down before QUIB_ERROR reports it.
  if (!core.backend->init(settings)) {
    core.backend->shutdown();
    QUIB_ERROR(opengl ? "Cannot initialize OpenGL" : "Cannot initialize Direct3D");
  }
  // The flag is set before CreateVertexBuffer and the steps below, so their calls through
  // ActiveBackend reach the new device.
  core.initialized = true;
  r.in_scene = false;
  r.render_target_active = false;
  r.scene_was_open = false;
  r.bound_texture = nullptr;
  r.bound_handle = 0;
  CreateVertexBuffer();

  ComputeViewMapping();
  SetScreenProjection();
  // The texture counters start from zero before CreateMissingDeviceTextures gives the listed
  // textures device sides again on this device.
  r.textures_allocated = 0;
  r.texture_bytes = 0;
  ResetFrameStatistics();
  CreateMissingDeviceTextures();
}

void CloseRenderer() {
  RendererCore& core = Core();
  // Batches are drawn while the device still exists. The immediate buffer and counts are dropped
  // even when nothing was initialised.
  if (core.initialized) {
    FlushBatches(kAllBatchLayers);
    core.backend->shutdown();
    core.initialized = false;
  }
  core.immediate.reset();
  core.pending_count = 0;
  core.drawable_count = 0;
  RendererState& r = TheRenderer();
  r.in_scene = false;
  r.render_target_active = false;
  r.bound_texture = nullptr;
  r.bound_handle = 0;
}

// Unlike CloseRenderer, this also destroys the back end, so the next InitRenderer chooses one
// again from use_opengl.
void DestroyRenderBackend() {
  CloseRenderer();
  Core().backend.reset();
}

void ReleaseRendererForDisplayChange() {
  // The order matters. The target is ended and the batches drawn before the textures lose their
  // device sides, and the textures are released before shutdown, as the back-end contract
  // requires.
  EndRenderToTexture();
  FlushBatches(kAllBatchLayers);
  ReleaseDeviceTextures();
  CloseRenderer();
}

void RestoreRendererAfterDisplayChange() {
  // InitRenderer rebuilds the device side of every texture released above.
  InitRenderer();
}

}  // namespace quib
