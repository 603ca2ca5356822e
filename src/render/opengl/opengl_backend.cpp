// The OpenGL back end: fixed-function OpenGL 1.x in the main window's compatibility-profile
// context, client vertex arrays, and render targets through framebuffer objects.
//
// Creating textures and render targets binds objects of their own; the back end puts back the
// texture the core bound and the framebuffer of the active render target afterwards, so the
// core's idea of what is bound stays true.
#include <GL/gl.h>

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "diag/log.h"
#include "platform/gl_context.h"
#include "render/opengl/fbo_render_buffer.h"
#include "render/opengl/gl_functions.h"
#include "render/opengl/gl_texture_upload.h"
#include "render/render_backend.h"

namespace quib {
namespace {

GLenum BlendFactorToGL(int factor) {
  switch (factor) {
    case kBlendZero: return GL_ZERO;
    case kBlendSrcColor: return GL_SRC_COLOR;
    case kBlendInvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case kBlendSrcAlpha: return GL_SRC_ALPHA;
    case kBlendInvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case kBlendDestAlpha: return GL_DST_ALPHA;
    case kBlendInvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case kBlendDestColor: return GL_DST_COLOR;
    case kBlendInvDestColor: return GL_ONE_MINUS_DST_COLOR;
    default: return GL_ONE;  // ONE, and "keep", which OpenGL cannot express
  }
}

GLenum BlendEquationToGL(BlendEquation equation) {
  switch (equation) {
    case BlendEquation::kSubtract: return GL_FUNC_SUBTRACT;
    case BlendEquation::kReverseSubtract: return GL_FUNC_REVERSE_SUBTRACT;
    case BlendEquation::kMin: return GL_MIN;
    case BlendEquation::kMax: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}

GLint AddressModeToGL(int mode) {
  switch (mode) {
    case kAddressClamp: return GL_CLAMP_TO_EDGE;
    case kAddressMirror: return GL_MIRRORED_REPEAT;
    case kAddressBorder: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
  }
}

float ColorChannel(uint32_t argb, int shift) {
  return static_cast<float>((argb >> shift) & 0xFF) / 255.0f;
}

class OpenGLBackend final : public RenderBackend {
 public:
  ~OpenGLBackend() override { shutdown(); }

  BackendKind kind() const override { return BackendKind::kOpenGL; }

  bool init(const BackendSettings& settings) override {
    shutdown();
    settings_ = settings;
    std::string error;
    if (!CreateGLContext(error)) {
      LogPrintf("OpenGL: %s", error.c_str());
      shutdown();
      QUIB_ERROR("OpenGL error: Can't Create A GL Rendering Context.");
    }
    std::string missing;
    if (!LoadGLFunctions(gl_, missing)) {
      shutdown();
      QUIB_ERROR("OpenGL error: the driver has no %s.", missing.c_str());
    }
    LogPrintf("OpenGL: %s, %s, %s", GLText(GL_VENDOR), GLText(GL_RENDERER), GLText(GL_VERSION));
    if (!gl_.framebuffer_objects) LogPrintf("OpenGL: no framebuffer objects, no render targets");
    // Always present at once, whatever vsync says; a driver that refuses is no error.
    GLSetSwapInterval(0);

    gl_.GetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture_size_);
    gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl_.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl_.Viewport(0, 0, settings_.back_buffer_width, settings_.back_buffer_height);
    gl_.MatrixMode(GL_PROJECTION);
    gl_.LoadIdentity();
    ResetFixedFunctionState();
    ready_ = true;
    return true;
  }

  void shutdown() override {
    if (ready_) {
      current_target_ = nullptr;
      targets_.clear();  // framebuffers go while the context is still current
    }
    ready_ = false;
    bound_texture_ = 0;
    DestroyGLContext();
  }

  bool beginScene() override { return ready_; }
  void endScene() override {}

  void clear(uint32_t argb, float depth, bool clear_depth) override {
    if (!ready_) return;
    gl_.ClearColor(ColorChannel(argb, 16), ColorChannel(argb, 8), ColorChannel(argb, 0),
                   ColorChannel(argb, 24));
    gl_.ClearDepth(depth);
    gl_.Clear(GL_COLOR_BUFFER_BIT | (clear_depth ? GL_DEPTH_BUFFER_BIT : 0));
    gl_.MatrixMode(GL_MODELVIEW);
    gl_.LoadIdentity();
  }

  PresentResult present() override {
    if (!ready_) return PresentResult::kFailed;
    // Where the swap shows nothing (a headless window), nothing ends the frame and the
    // driver would keep queuing frames, growing without bound: the frame is finished here.
    if (!GLSwapPresents()) gl_.Finish();
    GLSwapBuffers();
    return PresentResult::kOk;
  }

  // The row-major matrix of the core (row vectors) is, read column by column, the same
  // matrix for OpenGL's column vectors.
  void setProjection(const Matrix4& projection) override {
    if (!ready_) return;
    gl_.MatrixMode(GL_PROJECTION);
    gl_.LoadIdentity();
    gl_.LoadMatrixf(&projection.m[0][0]);
    gl_.MatrixMode(GL_MODELVIEW);
  }

  void setBlendFactors(int source, int destination) override {
    if (ready_) gl_.BlendFunc(BlendFactorToGL(source), BlendFactorToGL(destination));
  }
  void setBlendEnabled(bool enabled) override { EnableIf(GL_BLEND, enabled); }
  void setBlendEquation(BlendEquation equation) override {
    // Without glBlendEquation, max blends like sum.
    if (ready_ && gl_.BlendEquation) gl_.BlendEquation(BlendEquationToGL(equation));
  }
  void setColorMask(bool red, bool green, bool blue, bool alpha) override {
    if (ready_) gl_.ColorMask(red, green, blue, alpha);
  }
  void setAlphaTest(int compare, int reference) override {
    if (!ready_) return;
    if (compare < 0 || compare >= kCompareAlways) {
      gl_.Disable(GL_ALPHA_TEST);
      return;
    }
    gl_.Enable(GL_ALPHA_TEST);
    gl_.AlphaFunc(GL_NEVER + static_cast<GLenum>(compare), static_cast<float>(reference) / 255.0f);
  }
  void setDepthTest(bool enabled) override { EnableIf(GL_DEPTH_TEST, enabled); }

  // Quads run clockwise on screen. The screen projection turns y over, so on screen
  // clockwise is counter-clockwise for OpenGL; a render target's projection is turned over
  // once more (so the target samples upright), which turns the winding back.
  void setCullMode(int mode) override {
    if (!ready_) return;
    if (mode != kCullCounterClockwise && mode != kCullClockwise) {
      gl_.Disable(GL_CULL_FACE);
      return;
    }
    gl_.Enable(GL_CULL_FACE);
    gl_.CullFace(mode == kCullCounterClockwise ? GL_FRONT : GL_BACK);
    gl_.FrontFace(current_target_ ? GL_CCW : GL_CW);
  }

  void bindTexture(NativeHandle texture) override {
    if (!ready_) return;
    bound_texture_ = static_cast<GLuint>(texture);
    gl_.BindTexture(GL_TEXTURE_2D, bound_texture_);
  }
  void setAddressMode(int mode) override {
    if (!ready_) return;
    const GLint wrap = AddressModeToGL(mode);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  }

  void drawIndexed(const RenderVertex* vertices, int vertex_count, const uint16_t* indices,
                   int index_count) override {
    if (!ready_ || !vertices || !indices || vertex_count <= 0 || index_count <= 0) return;
    // OpenGL reads the client arrays at whatever the indices say: one that points past the
    // vertices would read foreign memory, so such a list is not drawn.
    for (int i = 0; i < index_count; ++i) {
      if (indices[i] >= vertex_count) {
        LogPrintf("OpenGL: draw refused, index %d of %d vertices", indices[i], vertex_count);
        return;
      }
    }
    const auto* base = reinterpret_cast<const uint8_t*>(vertices);
    gl_.EnableClientState(GL_VERTEX_ARRAY);
    gl_.EnableClientState(GL_TEXTURE_COORD_ARRAY);
    gl_.EnableClientState(GL_COLOR_ARRAY);
    gl_.VertexPointer(3, GL_FLOAT, sizeof(RenderVertex), base);
    gl_.TexCoordPointer(2, GL_FLOAT, sizeof(RenderVertex), base + offsetof(RenderVertex, u));
    gl_.ColorPointer(4, GL_UNSIGNED_BYTE, sizeof(RenderVertex),
                     base + offsetof(RenderVertex, color));
    gl_.DrawElements(GL_TRIANGLES, index_count, GL_UNSIGNED_SHORT, indices);
  }

  NativeTexture createTexture(const TextureUpload& upload) override {
    const ImageView& image = upload.image;
    if (!ready_ || !image.pixels || !SizeFits(image.width, image.height)) return {};
    const GLTexturePixels pixels = PrepareTexturePixels(image, upload.sixteen_bit, upload.dither);
    return UploadTexture(image.width, image.height, pixels);
  }

  NativeTexture createBlankTexture(const BlankTextureRequest& request) override {
    if (!ready_ || !SizeFits(request.width, request.height)) return {};
    ImageView empty;
    empty.width = request.width;
    empty.height = request.height;
    empty.has_alpha = request.has_alpha;
    const GLTexturePixels pixels =
        PrepareTexturePixels(empty, request.sixteen_bit && !request.render_target, false);
    return UploadTexture(request.width, request.height, pixels);
  }

  void deleteTexture(NativeHandle texture) override {
    if (!ready_ || texture == 0) return;
    const auto name = static_cast<GLuint>(texture);
    if (bound_texture_ == name) bound_texture_ = 0;
    gl_.DeleteTextures(1, &name);
  }

  void updateTexture(NativeHandle texture, const uint8_t* pixels, int x, int y, int width,
                     int height, RegionFormat format) override {
    if (!ready_ || texture == 0 || !pixels || width <= 0 || height <= 0) return;
    const GLTexturePixels region = PrepareRegionPixels(pixels, width, height, format);
    gl_.BindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    gl_.TexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, region.format, GL_UNSIGNED_BYTE,
                      region.data);
    gl_.BindTexture(GL_TEXTURE_2D, bound_texture_);
  }

  NativeHandle createRenderTarget(NativeHandle texture, int width, int height, bool /*has_alpha*/,
                                  bool with_depth) override {
    if (!ready_) return 0;
    if (!gl_.framebuffer_objects) {
      LogPrintf("OpenGL: render target refused: the driver has no framebuffer objects");
      return 0;
    }
    auto buffer = std::make_unique<FBORenderBuffer>(gl_);
    const bool made = buffer->create(width, height, with_depth, static_cast<GLuint>(texture));
    RestoreBindings();
    if (!made) return 0;
    const auto handle = reinterpret_cast<NativeHandle>(buffer.get());
    targets_[handle] = std::move(buffer);
    return handle;
  }

  void releaseRenderTarget(NativeHandle target) override {
    auto found = targets_.find(target);
    if (!ready_ || found == targets_.end()) return;
    if (current_target_ == found->second.get()) endRenderTarget();
    targets_.erase(found);
    RestoreBindings();
  }

  bool beginRenderTarget(NativeHandle target, uint32_t clear_argb, float depth,
                         bool with_depth) override {
    auto found = targets_.find(target);
    if (!ready_ || found == targets_.end()) return false;
    FBORenderBuffer& buffer = *found->second;
    current_target_ = &buffer;
    buffer.bind();
    gl_.Viewport(0, 0, buffer.width(), buffer.height());
    ResetFixedFunctionState();
    gl_.ClearColor(ColorChannel(clear_argb, 16), ColorChannel(clear_argb, 8),
                   ColorChannel(clear_argb, 0), ColorChannel(clear_argb, 24));
    gl_.ClearDepth(depth);
    gl_.Clear(GL_COLOR_BUFFER_BIT | (with_depth && buffer.hasDepth() ? GL_DEPTH_BUFFER_BIT : 0));
    return true;
  }

  void endRenderTarget() override {
    if (!ready_) return;
    if (current_target_) current_target_->unbind();
    current_target_ = nullptr;
    gl_.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
    gl_.Viewport(0, 0, settings_.back_buffer_width, settings_.back_buffer_height);
    ResetFixedFunctionState();
  }

  bool readBackBuffer(int left, int top, int width, int height, uint8_t* out) override {
    if (!ready_ || !out || left < 0 || top < 0 || width <= 0 || height <= 0 ||
        width > settings_.back_buffer_width - left ||
        height > settings_.back_buffer_height - top) {
      return false;
    }
    // Always the back buffer, even while a render target is active.
    if (current_target_) gl_.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
    while (gl_.GetError() != GL_NO_ERROR) {
    }
    gl_.ReadPixels(left, settings_.back_buffer_height - (top + height), width, height, GL_RGBA,
                   GL_UNSIGNED_BYTE, out);
    const GLenum error = gl_.GetError();
    if (current_target_) current_target_->bind();
    if (error != GL_NO_ERROR) {
      LogPrintf("OpenGL: reading the back buffer failed (error 0x%04X)", error);
      return false;
    }
    // R, G, B, A bottom row first becomes B, G, R, A bottom row first.
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < count; ++i) std::swap(out[i * 4], out[i * 4 + 2]);
    return true;
  }

 private:
  const char* GLText(GLenum name) const {
    const GLubyte* text = gl_.GetString(name);
    return text ? reinterpret_cast<const char*>(text) : "?";
  }

  void EnableIf(GLenum capability, bool enabled) {
    if (!ready_) return;
    if (enabled) {
      gl_.Enable(capability);
    } else {
      gl_.Disable(capability);
    }
  }

  // What every render-target switch leaves behind: identity model-view, texturing on,
  // culling and depth testing off.
  void ResetFixedFunctionState() {
    gl_.MatrixMode(GL_MODELVIEW);
    gl_.LoadIdentity();
    gl_.Enable(GL_TEXTURE_2D);
    gl_.Disable(GL_CULL_FACE);
    gl_.Disable(GL_DEPTH_TEST);
  }

  // The texture the core bound and the framebuffer of the active render target.
  void RestoreBindings() {
    gl_.BindTexture(GL_TEXTURE_2D, bound_texture_);
    if (gl_.framebuffer_objects) {
      if (current_target_) {
        current_target_->bind();
      } else {
        gl_.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
      }
    }
  }

  bool SizeFits(int width, int height) const {
    return width > 0 && height > 0 && width <= max_texture_size_ && height <= max_texture_size_;
  }

  NativeTexture UploadTexture(int width, int height, const GLTexturePixels& pixels) {
    while (gl_.GetError() != GL_NO_ERROR) {
    }
    GLuint name = 0;
    gl_.GenTextures(1, &name);
    gl_.BindTexture(GL_TEXTURE_2D, name);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl_.TexImage2D(GL_TEXTURE_2D, 0, pixels.internal_format, width, height, 0, pixels.format,
                   pixels.type, pixels.data);
    const GLenum error = gl_.GetError();
    gl_.BindTexture(GL_TEXTURE_2D, bound_texture_);
    if (name == 0 || error != GL_NO_ERROR) {
      LogPrintf("OpenGL: cannot create a %dx%d texture (error 0x%04X)", width, height, error);
      if (name != 0) gl_.DeleteTextures(1, &name);
      return {};
    }
    return {name, width, height};
  }

  GLFunctions gl_;
  BackendSettings settings_;
  bool ready_ = false;
  GLint max_texture_size_ = 0;
  GLuint bound_texture_ = 0;
  std::map<NativeHandle, std::unique_ptr<FBORenderBuffer>> targets_;
  FBORenderBuffer* current_target_ = nullptr;
};

}  // namespace

std::unique_ptr<RenderBackend> CreateOpenGLBackend() { return std::make_unique<OpenGLBackend>(); }

}  // namespace quib
