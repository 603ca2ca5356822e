// The renderer: one global state and free operations. Everything is drawn as textured,
// coloured triangles in design coordinates (default 1024 x 768, y down), mapped onto the back
// buffer with letter-boxing, in a perspective projection where z = 0 shows design pixels 1:1.
// Sprite quads are batched by texture and address mode in layers; every state change flushes
// the batches first, so queued quads are drawn with the state current when they were queued.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "render/render_backend.h"
#include "render/render_color.h"
#include "render/render_types.h"

namespace quib {

struct Texture;
struct Surface;
struct SpriteRectCache;

// The renderer state; defaults as the engine starts. Configuration and window creation fill
// the display group before InitRenderer.
struct RendererState {
  // back end
  bool use_opengl = false;

  // display
  int design_width = 1024;
  int design_height = 768;
  int back_buffer_width = 1024;
  int back_buffer_height = 1024;
  int window_width = 0;
  int window_height = 0;
  bool aspect_ratio_correction = true;
  bool full_screen = false;
  bool bit16 = false;
  bool tex_16bit = false;
  bool tex_force_dxt = false;
  bool tex_force_power_of_2 = true;
  bool zbuffer = false;
  bool vsync = false;
  float display_scale = 1.0f;
  bool dither_16bit = false;  // gfx_enable_dithering_16_bit

  // view mapping (ComputeViewMapping)
  int logical_width = 1024;
  int logical_height = 768;
  float scale_x = 1.0f;
  float scale_y = 1.0f;
  float offset_x = 0.0f;
  float offset_y = 0.0f;

  // projection
  float projected_width = 0.0f;
  float projected_height = 0.0f;
  float shift_x = 0.0f;
  float shift_y = 0.0f;

  // frame
  bool in_scene = false;
  bool render_target_active = false;
  bool scene_was_open = false;

  // binding: the handle is -1 after a render-target switch (forces the next bind)
  const Texture* bound_texture = nullptr;
  intptr_t bound_handle = 0;

  // statistics
  int textures_allocated = 0;
  int64_t texture_bytes = 0;
  int drawn_triangles = 0;
  int64_t drawn_area = 0;
  int draw_calls = 0;
  int quads_submitted = 0;
  int quads_skipped = 0;
};

inline constexpr float kNearPlane = 1.0f;
inline constexpr float kEyeDistance = 200.0f;
inline constexpr float kFarPlane = 100000.0f;
inline constexpr float kClearDepth = 10000000.0f;
inline constexpr int kImmediateVertexCount = 8192;
inline constexpr int kBatchLayerLimit = 6;
inline constexpr int kBatchVertexCount = 2048;
inline constexpr int kBatchIndexCount = 4096;
// FlushBatches(kAllBatchLayers) draws every layer.
inline constexpr int kAllBatchLayers = 100;

namespace render_detail {
// Constant-initialised, so it is ready before any other static needs it.
extern constinit RendererState g_renderer;
}  // namespace render_detail
inline RendererState& TheRenderer() { return render_detail::g_renderer; }
// Copies the display settings of the configuration (g_config) into the renderer state.
void ApplyRendererConfig();

// Set-up and frame.
// Creates the back end on first use (from use_opengl), initialises it for the back-buffer
// size and the other display settings, computes the view mapping and resets the statistics.
// Fatal on failure.
void InitRenderer();
// Releases the device and the immediate buffer; the back end object is kept for a later
// InitRenderer (display change).
void CloseRenderer();
// Forgets the back end object as well (process end; tests).
void DestroyRenderBackend();
// Uses backend instead of the one the configuration selects (tests). Takes effect at the
// next InitRenderer.
void InstallRenderBackend(std::unique_ptr<RenderBackend> backend);
// The current back end, null before the first InitRenderer.
RenderBackend* TheRenderBackend();
bool RendererInitialized();

void ComputeViewMapping();
void SetProjection(bool render_target, int width, int height, float scale_x, float scale_y,
                   float offset_x, float offset_y);
void SetScreenProjection();
// The projection matrix the last SetProjection loaded.
const Matrix4& CurrentProjection();
bool CreateVertexBuffer();
void AllocateBatchLayers(int count = 1);
void ReleaseBatchLayers();
int BatchLayerCount();
bool ClearBackBuffer();
bool BeginScene();
void EndScene();
bool PresentFrame();
// The frame sequence around the scripts' render callback: clear, begin, close a leftover
// render target, reset the per-frame statistics, alpha blending. False when the frame cannot
// be drawn (device lost).
bool BeginFrameRendering();
// Flushes all layers and closes the scene.
void EndFrameRendering();
void ResetFrameStatistics();

// State.
void SetBlendMode(BlendMode mode);
void SetBlendFactors(int source, int destination);
// The equation that combines source and destination (SetBlendMode sets it as well).
void SetBlendEquation(BlendEquation equation);
void SetColorMask(bool red, bool green, bool blue, bool alpha);
void SetAlphaTest(int compare, int reference);
void SetDepthTest(bool enabled);
void SetCullMode(int mode);
// An index at or beyond the layer count selects the last layer; negative ones select 0.
void SetBatchLayer(int index);

// Drawing.
// The general sprite quad: the hotspot lands at (x, y, z); width x height source pixels with
// texture coordinates (u0, v0)-(u1, v1); angle in degrees clockwise; negative scales mirror;
// color points to r, g, b (null: white); hotspot in unscaled source pixels; scroll shifts the
// texture coordinates; rotation_x / rotation_y turn about the screen axes through the hotspot.
void DrawImage(float x, float y, float z, float width, float height, float u0, float v0, float u1,
               float v1, const Texture* texture, float angle, float alpha, float scale_x,
               float scale_y, const float* color, float hotspot_x, float hotspot_y,
               float scroll_u, float scroll_v, float rotation_x, float rotation_y);
// DrawImage with the named sprite's size, texture coordinates and hotspot (fatal when the
// sprite is missing).
void DrawSprite(const Texture* texture, std::string_view sprite, float x, float y, float z,
                float angle, float alpha, float scale_x, float scale_y, const float* color,
                float scroll_u, float scroll_v, float rotation_x, float rotation_y);
// The same, with the sprite's rectangle kept in cache between draws (see SpriteRectCache).
void DrawSprite(SpriteRectCache& cache, const Texture* texture, std::string_view sprite, float x,
                float y, float z, float angle, float alpha, float scale_x, float scale_y,
                const float* color, float scroll_u, float scroll_v, float rotation_x,
                float rotation_y);
// The same without scroll and without turns about the screen axes (the scene's bitmaps).
void DrawSprite(SpriteRectCache& cache, const Texture* texture, std::string_view sprite, float x,
                float y, float z, float angle, float alpha, float scale_x, float scale_y,
                const float* color);
// An untextured rectangle whose hotspot is its top-left corner.
void DrawBox(float x, float y, float z, float width, float height, float angle, float alpha,
             float scale, const float* color);
// Queues one finished quad (top-left, top-right, bottom-right, bottom-left).
void SubmitQuad(const RenderVertex quad[4], const Texture* texture, int address_mode);
// Draws and empties layers 0 up to highest (lowered to the last layer).
void FlushBatches(int highest);
// Draws a vertex list at once. With a texture and a sprite name, u and v in [0, 1] span the
// sprite's rectangle. Counts that do not fit the immediate buffer or indices that point past
// the vertices are refused with a warning.
void DrawIndexed(const RenderVertex* vertices, int vertex_count, const uint16_t* indices,
                 int index_count, const Texture* texture, int address_mode,
                 std::string_view sprite = {});
// For callers that fill the immediate buffer themselves: returns room for vertex_count
// vertices (null when vertex_count is out of range or there is no buffer); finish with
// BindTexture and DrawImmediate.
RenderVertex* BeginImmediateVertices(int vertex_count);
void BindTexture(const Texture* texture);
void DrawImmediate(int index_count, const uint16_t* indices);
// Replaces a rectangle of level 0 of the texture; a rectangle outside the texture is refused
// with a warning.
void UpdateTextureRegion(const Texture* texture, const uint8_t* pixels, int x, int y, int width,
                         int height, RegionFormat format);

// Render targets.
bool BeginRenderToTexture(Texture* texture, uint32_t clear_argb);
void EndRenderToTexture();

// Images.
// Writes a 32-bit bottom-up BMP of the surface's bytes into the writable directory; ".bmp" is
// added to a name without extension, any other extension is fatal. False when the file
// cannot be created.
bool SaveSurfaceAsBMP(const Surface& surface, std::string_view name);
// Saves the letter-boxed game area of the back buffer as screenshots/screenNNN.bmp.
bool TakeScreenshot();

// Display changes: the GPU side of every texture is released and the device closed; then the
// device is initialised again and the textures rebuilt.
void ReleaseRendererForDisplayChange();
void RestoreRendererAfterDisplayChange();

// Mapping a back-buffer (window client) pixel to design coordinates, for the mouse.
float WindowToDesignX(float window_x);
float WindowToDesignY(float window_y);

// The two statistics lines of the developer overlay.
std::string TextureStatisticsLine();  // "Allocated: %d, %.2f MB"
std::string DrawStatisticsLine();     // "Drawn: %d, %.1f MB, calls: %d"

}  // namespace quib
