// What the renderer core asks of a back end. The core owns all renderer state (view mapping,
// projection, batching, statistics, textures); a back end only turns these calls into device
// work. The back end is chosen once, at the first InitRenderer, from the `opengl` setting
// (CreateOpenGLBackend or CreateD3D9Backend); the core also knows which kind it talks to,
// because the two differ in a few conventions it applies itself:
//   - kOpenGL: vertex colours are handed over as R, G, B, A bytes (the core swaps them), and
//     projections for render targets are built upside down so that targets sample upright.
//   - kD3D9: vertices get the half-texel offset of the bound texture; texture memory is
//     B, G, R, A.
//
// Calls arrive on the main thread only. Vertices handed to drawIndexed are already prepared
// (shifted, depth flipped, colour order and half texel applied): the back end passes them on
// as they are. The world / model-view transform is always identity.
//
// A display change (full-screen toggle, lost device) is shutdown() followed by init() on the
// same object; the core releases every texture and render target before shutdown() and
// creates them again after init().
#pragma once

#include <cstdint>
#include <memory>

#include "render/render_types.h"

namespace quib {

enum class BackendKind { kOpenGL, kD3D9 };

// A device object: texture name, texture object or render target. 0 is "none".
using NativeHandle = uintptr_t;

struct BackendSettings {
  int back_buffer_width = 1024;  // the window's client size
  int back_buffer_height = 768;
  bool full_screen = false;
  bool bit16 = false;    // 16-bit display format
  bool zbuffer = false;  // a depth buffer with the back buffer
  bool vsync = false;    // full screen only, D3D9 only
};

enum class PresentResult { kOk, kFailed, kDeviceLost };

// RGBA pixels, rows top to bottom without padding (a Surface's layout).
struct ImageView {
  const uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  bool has_alpha = false;
};

// A texture made from a picture. With sixteen_bit the back end stores it in 16 bits (4-4-4-4
// with alpha, 5-6-5 without) using the converters of render/pixel_convert.h, dithered first
// when dither is set; otherwise in 32 bits (or 24 without alpha where the device prefers).
struct TextureUpload {
  ImageView image;
  // The caller never reads the picture again: the back end may hand the rows it has copied
  // back to the system as it goes (ReleasePixelPages), so the picture and the texture are
  // not held whole together.
  bool source_disposable = false;
  bool sixteen_bit = false;
  bool dither = false;
};

struct BlankTextureRequest {
  int width = 0;
  int height = 0;
  bool has_alpha = false;
  bool render_target = false;
  bool dynamic = false;
  bool sixteen_bit = false;  // already false for render targets and keep-32-bit textures
};

// A created texture: its handle (0 when creation failed, after the back end logged why) and
// the size the device really allocated. Pictures arrive already padded as the settings ask,
// and their size is reported unchanged (D3D9: the size of level 0). Blank textures: OpenGL
// rounds both sides up to powers of two whatever the settings say; D3D9 keeps the size.
struct NativeTexture {
  NativeHandle handle = 0;
  int width = 0;
  int height = 0;
};

class RenderBackend {
 public:
  virtual ~RenderBackend() = default;
  virtual BackendKind kind() const = 0;

  // Creates the device on the main window. A failure the back end considers fatal may be
  // reported with ReportError itself; otherwise it logs why and returns false, and the core
  // reports the failure.
  virtual bool init(const BackendSettings& settings) = 0;
  virtual void shutdown() = 0;

  // False when the device cannot draw now (lost); the frame is then skipped.
  virtual bool beginScene() = 0;
  virtual void endScene() = 0;
  // Clears the current target's colour to argb, and its depth to depth when clear_depth.
  virtual void clear(uint32_t argb, float depth, bool clear_depth) = 0;
  virtual PresentResult present() = 0;

  virtual void setProjection(const Matrix4& projection) = 0;

  // Blend factors by number (BlendFactor); kBlendKeep leaves a factor unchanged where the
  // device can, otherwise it means ONE.
  virtual void setBlendFactors(int source, int destination) = 0;
  virtual void setBlendEnabled(bool enabled) = 0;
  virtual void setBlendEquation(BlendEquation equation) = 0;
  virtual void setColorMask(bool red, bool green, bool blue, bool alpha) = 0;
  // compare 0-7 (kCompareAlways disables the test), reference 0-255.
  virtual void setAlphaTest(int compare, int reference) = 0;
  virtual void setDepthTest(bool enabled) = 0;
  virtual void setCullMode(int mode) = 0;

  // Stage 0 texture (0 unbinds) and its address mode on both axes.
  virtual void bindTexture(NativeHandle texture) = 0;
  virtual void setAddressMode(int mode) = 0;
  // An indexed triangle list of index_count 16-bit indices into vertex_count vertices.
  virtual void drawIndexed(const RenderVertex* vertices, int vertex_count, const uint16_t* indices,
                           int index_count) = 0;

  virtual NativeTexture createTexture(const TextureUpload& upload) = 0;
  virtual NativeTexture createBlankTexture(const BlankTextureRequest& request) = 0;
  virtual void deleteTexture(NativeHandle texture) = 0;
  // Replaces a rectangle of level 0 of the texture (the core has bound it and checked the
  // rectangle lies inside the texture).
  virtual void updateTexture(NativeHandle texture, const uint8_t* pixels, int x, int y, int width,
                             int height, RegionFormat format) = 0;

  // A render target drawing into texture (width x height, the texture's allocated size).
  // Returns its handle, 0 on failure (nothing is left behind).
  virtual NativeHandle createRenderTarget(NativeHandle texture, int width, int height,
                                          bool has_alpha, bool with_depth) = 0;
  virtual void releaseRenderTarget(NativeHandle target) = 0;
  // Makes target the destination with a viewport of its size and clears it (colour to
  // clear_argb; depth to depth when with_depth). False when the device refuses.
  virtual bool beginRenderTarget(NativeHandle target, uint32_t clear_argb, float depth,
                                 bool with_depth) = 0;
  // Back to the back buffer with the full back-buffer viewport.
  virtual void endRenderTarget() = 0;

  // Copies the rectangle (left, top, width, height) of the back buffer into out as B, G, R, A
  // bytes, bottom row first (width * height * 4 bytes). The rectangle lies inside the back
  // buffer and is not empty.
  virtual bool readBackBuffer(int left, int top, int width, int height, uint8_t* out) = 0;
};

// Defined by src/render/opengl/ and src/render/d3d9/.
std::unique_ptr<RenderBackend> CreateOpenGLBackend();
std::unique_ptr<RenderBackend> CreateD3D9Backend();

}  // namespace quib
