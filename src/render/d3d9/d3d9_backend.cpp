// The Direct3D back end, driving the engine's software device (render/cpu_device): device
// creation with its fall-backs, render-state mapping, textures, render targets, present with
// device loss, and the back-buffer read-back for screenshots. Frames are shown through the
// window surface.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "diag/log.h"
#include "platform/window_surface.h"
#include "render/cpu_device/cpu_device.h"
#include "render/d3d9/d3d9_fault_injection.h"
#include "render/d3d9/d3d9_texture_fill.h"
#include "render/render.h"
#include "render/render_backend.h"

namespace quib {
namespace {

// drawIndexed hands the engine's vertex array to the device with sizeof(RenderVertex) as the
// stride, so both layouts must be 24 bytes.
static_assert(sizeof(RenderVertex) == sizeof(cpu::Vertex));

// Keeps only the text after the last '/' of __FILE__, so "src/render/d3d9/d3d9_backend.cpp"
// becomes "d3d9_backend.cpp".
const char* ModuleName() {
  const char* name = __FILE__;
  for (const char* p = name; *p; ++p) {
    if (*p == '/') name = p + 1;
  }
  return name;
}

// "D3D ERROR [%s]: %s < %s [%d]>" with the failed call as the engine writes it.
#define QUIB_D3D_WARNING(result, call_text) \
  QUIB_WARNING("D3D ERROR [%s]: %s < %s [%d]>", cpu::ResultName(result), call_text, ModuleName(), __LINE__)

// Any mode other than the two winding orders, including unknown values, turns culling off.
uint32_t CullToDevice(int mode) {
  switch (mode) {
    case kCullCounterClockwise: return cpu::kCullCounterClockwise;
    case kCullClockwise: return cpu::kCullClockwise;
    default: return cpu::kCullNone;
  }
}

class D3D9Backend final : public RenderBackend {
 public:
  ~D3D9Backend() override { shutdown(); }

  BackendKind kind() const override { return BackendKind::kD3D9; }

  // Calls shutdown first, so a second init releases the old device before making a new one.
  bool init(const BackendSettings& settings) override {
    shutdown();
    settings_ = settings;
    ReadD3D9FaultEnvironment();
    LogPrintf("Initializing D3D...");
    const cpu::Format full_screen_format = settings.bit16 ? cpu::Format::kR5G6B5 : cpu::Format::kX8R8G8B8;
    bool full_screen = settings.full_screen;
    cpu::PresentParameters pp = presentParameters(full_screen, full_screen_format);
    cpu::Result result = cpu::Device::Create(pp, device_);
    // Device creation falls back in a fixed order: windowed, then full screen in the requested
    // format, then full screen in R5G6B5. A windowed failure followed by an X8R8G8B8 full-screen
    // failure therefore ends with an R5G6B5 attempt. When bit16 is set, the last attempt repeats
    // the same format.
    if (result != cpu::Result::kOk && !full_screen) {
      LogPrintf("CreateDevice failed: %s\nTrying full screen now.", cpu::ResultName(result));
      full_screen = true;
      // Records the forced switch in the renderer state, so the rest of the engine sees that it is
      // now full screen.
      TheRenderer().full_screen = true;
      pp = presentParameters(true, full_screen_format);
      result = cpu::Device::Create(pp, device_);
    }
    if (result != cpu::Result::kOk && full_screen) {
      LogPrintf("CreateDevice failed in full screen: %s\nTrying different full screen format now.",
                cpu::ResultName(result));
      pp.back_buffer_format = cpu::Format::kR5G6B5;
      result = cpu::Device::Create(pp, device_);
    }
    if (result != cpu::Result::kOk) QUIB_ERROR("Direct3D: Can't create D3D device (%s)", cpu::ResultName(result));
    // Kept so shutdown can reset the device with the parameters it was created with.
    parameters_ = pp;

    // Starting state: no lighting, alpha blending on with source alpha over inverse source alpha,
    // texture alpha modulated, and linear filtering for magnification, minification and mips.
    device_->setRenderState(cpu::RenderState::kLighting, 0);
    device_->setRenderState(cpu::RenderState::kAlphaBlendEnable, 1);
    device_->setRenderState(cpu::RenderState::kSrcBlend, cpu::kBlendSrcAlpha);
    device_->setRenderState(cpu::RenderState::kDestBlend, cpu::kBlendInvSrcAlpha);
    device_->setTextureStageState(0, cpu::TextureStageState::kAlphaOp, cpu::kTextureOpModulate);
    device_->setSamplerState(0, cpu::SamplerState::kBorderColor, 0);
    device_->setSamplerState(0, cpu::SamplerState::kMagFilter, cpu::kFilterLinear);
    device_->setSamplerState(0, cpu::SamplerState::kMinFilter, cpu::kFilterLinear);
    device_->setSamplerState(0, cpu::SamplerState::kMipFilter, cpu::kFilterLinear);
    // Each presented frame reaches the window as BGRA rows with their pitch.
    device_->setPresentSink([](const uint8_t* bgra, int width, int height, int pitch) {
      PresentToWindowSurface(bgra, width, height, pitch);
    });
    // With no render target active, depth clears follow whether the back buffer was created with a
    // depth buffer; endRenderTarget restores this value.
    target_has_depth_ = settings.zbuffer;
    LogPrintf("Initializing D3D - done\n");
    return true;
  }

  void shutdown() override {
    if (!device_) return;
    LogPrintf("Closing D3D... ");
    // Ends an open render-target scene before the targets that own it are destroyed.
    if (active_target_) active_target_->endScene();
    active_target_ = nullptr;
    targets_.clear();
    textures_.clear();
    device_->setTexture(0, nullptr);
    device_->reset(parameters_);
    device_.reset();
    LogPrintf("Closing D3D - done\n");
    const RendererState& r = TheRenderer();
    const int total = r.quads_submitted + r.quads_skipped;
    // The skipped share is guarded against a zero total. For example, 90 drawn and 10 skipped logs
    // 10.0%.
    LogPrintf("DrawImage - drawn: %d, skipped: %d (%4.1f%%)\n", r.quads_submitted, r.quads_skipped,
              total > 0 ? r.quads_skipped * 100.0f / float(total) : 0.0f);
  }

  bool beginScene() override {
    // A lost or not-yet-reset device makes this return false, so no scene is begun.
    if (!device_ || device_->testCooperativeLevel() != cpu::Result::kOk) return false;
    return device_->beginScene() == cpu::Result::kOk;
  }

  void endScene() override {
    if (device_ && device_->inScene()) device_->endScene();
  }

  void clear(uint32_t argb, float depth, bool clear_depth) override {
    if (!device_) return;
    // Depth is cleared only when the caller asks and the current target has depth; stencil is
    // never cleared.
    uint32_t flags = cpu::kClearTarget | (clear_depth && target_has_depth_ ? uint32_t(cpu::kClearZBuffer) : 0u);
    device_->clear(flags, argb, depth, 0);
  }

  PresentResult present() override {
    if (!device_) return PresentResult::kFailed;
    // Losing the device before present makes this very present report kDeviceLost.
    if (CountPresentForInjectedLoss()) device_->loseDevice();
    switch (device_->present()) {
      case cpu::Result::kOk: return PresentResult::kOk;
      case cpu::Result::kDeviceLost: return PresentResult::kDeviceLost;
      default: return PresentResult::kFailed;
    }
  }

  void setProjection(const Matrix4& projection) override {
    if (!device_) return;
    cpu::Matrix m;
    for (int i = 0; i < 4; ++i) {
      // Copied element for element with the same row and column, since both matrices are indexed
      // m[row][column].
      for (int j = 0; j < 4; ++j) m.m[i][j] = projection.m[i][j];
    }
    device_->setTransform(cpu::TransformKind::kProjection, m);
  }

  void setBlendFactors(int source, int destination) override {
    if (!device_) return;
    // kBlendKeep leaves that factor unchanged; any other value goes to the device unchanged.
    if (source != kBlendKeep) device_->setRenderState(cpu::RenderState::kSrcBlend, uint32_t(source));
    if (destination != kBlendKeep) device_->setRenderState(cpu::RenderState::kDestBlend, uint32_t(destination));
  }

  void setBlendEnabled(bool enabled) override {
    if (device_) device_->setRenderState(cpu::RenderState::kAlphaBlendEnable, enabled ? 1 : 0);
  }

  void setBlendEquation(BlendEquation equation) override {
    if (device_) device_->setRenderState(cpu::RenderState::kBlendOp, uint32_t(equation));
  }

  void setColorMask(bool red, bool green, bool blue, bool alpha) override {
    if (!device_) return;
    uint32_t mask = (red ? uint32_t(cpu::kWriteRed) : 0u) | (green ? uint32_t(cpu::kWriteGreen) : 0u) | (blue ? uint32_t(cpu::kWriteBlue) : 0u) |
                    (alpha ? uint32_t(cpu::kWriteAlpha) : 0u);
    device_->setRenderState(cpu::RenderState::kColorWriteEnable, mask);
  }

  void setAlphaTest(int compare, int reference) override {
    if (!device_) return;
    // "Always" is expressed by turning the test off instead of setting a compare function.
    if (compare == kCompareAlways) {
      device_->setRenderState(cpu::RenderState::kAlphaTestEnable, 0);
      return;
    }
    device_->setRenderState(cpu::RenderState::kAlphaTestEnable, 1);
    // The device value is the engine's value plus one; for example, 3 becomes 4, which is
    // kCmpLessEqual.
    device_->setRenderState(cpu::RenderState::kAlphaFunc, uint32_t(compare + 1));
    device_->setRenderState(cpu::RenderState::kAlphaRef, uint32_t(reference));
  }

  void setDepthTest(bool enabled) override {
    if (!device_) return;
    // Turning the test off also stops depth writes and sets the compare to Always.
    device_->setRenderState(cpu::RenderState::kZEnable, enabled ? 1 : 0);
    device_->setRenderState(cpu::RenderState::kZWriteEnable, enabled ? 1 : 0);
    device_->setRenderState(cpu::RenderState::kZFunc, enabled ? cpu::kCmpLessEqual : cpu::kCmpAlways);
  }

  void setCullMode(int mode) override {
    if (device_) device_->setRenderState(cpu::RenderState::kCullMode, CullToDevice(mode));
  }

  void bindTexture(NativeHandle texture) override {
    if (!device_) return;
    auto it = textures_.find(texture);
    // A handle that is unknown or already deleted unbinds stage 0.
    device_->setTexture(0, it != textures_.end() ? it->second : nullptr);
  }

  void setAddressMode(int mode) override {
    if (!device_) return;
    device_->setSamplerState(0, cpu::SamplerState::kAddressU, uint32_t(mode));
    device_->setSamplerState(0, cpu::SamplerState::kAddressV, uint32_t(mode));
  }

  void drawIndexed(const RenderVertex* vertices, int vertex_count, const uint16_t* indices,
                   int index_count) override {
    // Fewer than three indices draw nothing.
    if (!device_ || vertex_count <= 0 || index_count < 3) return;
    // Draws index_count / 3 triangles and ignores leftover indices; for example, 8 indices give 2
    // triangles.
    device_->drawIndexedPrimitiveUP(cpu::PrimitiveType::kTriangleList, 0, unsigned(vertex_count),
                                    unsigned(index_count / 3), indices, vertices, sizeof(RenderVertex));
  }

  NativeTexture createTexture(const TextureUpload& upload) override {
    if (!device_) return {};
    const ImageView& image = upload.image;
    const cpu::Format format = D3D9TextureFormat(upload.sixteen_bit, image.has_alpha);
    std::shared_ptr<cpu::Texture> texture;
    cpu::Result result = device_->createTexture(image.width, image.height, format, cpu::Usage::kNone,
                                                cpu::Pool::kManaged, texture);
    // The warning quotes the equivalent Direct3D call text.
    if (result != cpu::Result::kOk) {
      QUIB_D3D_WARNING(result,
                       "D3DXCreateTexture(d3dDevice, surface->Width(), surface->Height(), 1, 0, format, "
                       "D3DPOOL_MANAGED, (IDirect3DTexture9**)&texture)");
      return {};
    }
    cpu::LockedRect locked;
    // If locking fails, the texture is still kept and returned, but its pixels are not filled from
    // the image.
    if (texture->lockRect(nullptr, locked) != cpu::Result::kOk) {
      LogPrintf("failed to lock rect");
    } else {
      FillLockedFromImage(upload, format, locked);
      if (texture->unlockRect() != cpu::Result::kOk) LogPrintf("failed to unlock rect");
    }
    return keep(std::move(texture));
  }

  NativeTexture createBlankTexture(const BlankTextureRequest& request) override {
    if (!device_) return {};
    const cpu::Format format = D3D9TextureFormat(request.sixteen_bit, request.has_alpha);
    // When both are requested, dynamic usage wins over render target.
    const cpu::Usage usage = request.dynamic        ? cpu::Usage::kDynamic
                             : request.render_target ? cpu::Usage::kRenderTarget
                                                     : cpu::Usage::kNone;
    std::shared_ptr<cpu::Texture> texture;
    cpu::Result result =
        device_->createTexture(request.width, request.height, format, usage, cpu::Pool::kDefault, texture);
    if (result != cpu::Result::kOk) {
      QUIB_D3D_WARNING(result,
                       "D3DXCreateTexture(d3dDevice, width, height, 1, dynamic ? D3DUSAGE_DYNAMIC : "
                       "(renderTarget ? D3DUSAGE_RENDERTARGET : 0), format, D3DPOOL_DEFAULT , &d3dTexture)");
      return {};
    }
    return keep(std::move(texture));
  }

  void deleteTexture(NativeHandle texture) override {
    auto it = textures_.find(texture);
    if (it == textures_.end()) return;
    // The texture is unbound from stage 0 first if it is the one bound. Render targets that name
    // this handle stay, but beginRenderTarget fails for them from then on.
    if (device_ && device_->texture() == it->second) device_->setTexture(0, nullptr);
    textures_.erase(it);
  }

  void updateTexture(NativeHandle texture, const uint8_t* pixels, int x, int y, int width, int height,
                     RegionFormat format) override {
    auto it = textures_.find(texture);
    if (it == textures_.end() || !pixels) return;
    cpu::Texture& t = *it->second;
    // The rectangle's right and bottom edges are exclusive: x + width and y + height.
    cpu::Rect rect{x, y, x + width, y + height};
    cpu::LockedRect locked;
    if (t.lockRect(&rect, locked) != cpu::Result::kOk) {
      LogPrintf("failed to lock rect");
      return;
    }
    // Converts the region's pixel format into the texture's own format while copying.
    FillLockedFromRegion(pixels, width, height, format, t.format(), locked);
    if (t.unlockRect() != cpu::Result::kOk) LogPrintf("failed to unlock rect");
  }

  NativeHandle createRenderTarget(NativeHandle texture, int /*width*/, int /*height*/, bool /*has_alpha*/,
                                  bool with_depth) override {
    auto it = textures_.find(texture);
    if (!device_ || it == textures_.end()) return 0;
    // Size and format come from level 0 of the texture.
    const cpu::Texture& t = *it->second;
    std::unique_ptr<cpu::RenderToSurface> rts;
    cpu::Result result = device_->createRenderToSurface(t.width(), t.height(), t.format(), with_depth, rts);
    if (result != cpu::Result::kOk) {
      LogPrintf("Direct3D: render target %dx%d not created (%s)", t.width(), t.height(), cpu::ResultName(result));
      return 0;
    }
    // Uses the same counter as textures, so a target handle never equals a texture handle.
    NativeHandle handle = ++last_handle_;
    targets_[handle] = Target{texture, std::move(rts)};
    return handle;
  }

  void releaseRenderTarget(NativeHandle target) override {
    auto it = targets_.find(target);
    if (it == targets_.end()) return;
    // Releasing the active target ends its scene first, so active_target_ never points into an
    // erased entry.
    if (active_target_ == it->second.surface.get()) endRenderTarget();
    targets_.erase(it);
  }

  bool beginRenderTarget(NativeHandle target, uint32_t clear_argb, float depth, bool with_depth) override {
    auto it = targets_.find(target);
    // Only one target can be active at a time; a second begin fails until endRenderTarget.
    if (!device_ || it == targets_.end() || active_target_) return false;
    auto tex = textures_.find(it->second.texture);
    if (tex == textures_.end()) return false;
    if (it->second.surface->beginScene(tex->second) != cpu::Result::kOk) return false;
    active_target_ = it->second.surface.get();
    // Depth is used only when the caller asks for it and the surface was made with depth.
    target_has_depth_ = with_depth && active_target_->hasDepth();
    device_->clear(cpu::kClearTarget | (target_has_depth_ ? uint32_t(cpu::kClearZBuffer) : 0u), clear_argb, depth, 0);
    return true;
  }

  void endRenderTarget() override {
    if (!active_target_) return;
    active_target_->endScene();
    active_target_ = nullptr;
    target_has_depth_ = settings_.zbuffer;
  }

  bool readBackBuffer(int left, int top, int width, int height, uint8_t* out) override {
    if (!device_ || !out) return false;
    std::vector<uint32_t> argb;
    if (device_->readBackBuffer({left, top, left + width, top + height}, argb) != cpu::Result::kOk) return false;
    // Bottom row first, each pixel as B, G, R, A.
    for (int y = 0; y < height; ++y) {
      // Output row y takes source row height - 1 - y. For example, with height 4, output row 0
      // takes source row 3. out must hold width * height * 4 bytes.
      const uint32_t* src = argb.data() + size_t(height - 1 - y) * size_t(width);
      uint8_t* dst = out + size_t(y) * size_t(width) * 4;
      for (int x = 0; x < width; ++x) cpu::Store32(dst + x * 4, src[x]);
    }
    return true;
  }

 private:
  struct Target {
    NativeHandle texture = 0;
    std::unique_ptr<cpu::RenderToSurface> surface;
  };

  cpu::PresentParameters presentParameters(bool full_screen, cpu::Format full_screen_format) const {
    cpu::PresentParameters pp;
    pp.back_buffer_count = 1;
    pp.back_buffer_width = settings_.back_buffer_width;
    pp.back_buffer_height = settings_.back_buffer_height;
    pp.enable_auto_depth_stencil = settings_.zbuffer;
    pp.auto_depth_stencil_format = cpu::Format::kD16;
    pp.windowed = !full_screen;
    if (full_screen) {
      pp.back_buffer_format = full_screen_format;
      // With vsync, full screen waits for the display's refresh (interval 0); otherwise it
      // presents at once.
      pp.presentation_interval = settings_.vsync ? 0 : 1;
    } else {
      // The desktop's display mode: 32 bits.
      pp.back_buffer_format = cpu::Format::kX8R8G8B8;
      // Windowed mode always presents at once, whatever the vsync setting.
      pp.presentation_interval = 1;
    }
    return pp;
  }

  NativeTexture keep(std::shared_ptr<cpu::Texture> texture) {
    // Records the texture's level-0 width and height along with the new handle.
    NativeTexture out{++last_handle_, texture->width(), texture->height()};
    textures_[out.handle] = std::move(texture);
    return out;
  }

  BackendSettings settings_;
  cpu::PresentParameters parameters_;
  std::unique_ptr<cpu::Device> device_;
  // Handles are never reused, so a stale handle cannot name a newer texture.
  NativeHandle last_handle_ = 0;
  std::map<NativeHandle, std::shared_ptr<cpu::Texture>> textures_;
  std::map<NativeHandle, Target> targets_;
  // Points into a targets_ entry without owning it, and is cleared before that entry is erased.
  cpu::RenderToSurface* active_target_ = nullptr;
  // Decides whether clears include depth; it follows the active target, or the back-buffer setting
  // when none is active.
  bool target_has_depth_ = false;
};

}  // namespace

// Creates an uninitialised back end that has no device until init is called.
std::unique_ptr<RenderBackend> CreateD3D9Backend() { return std::make_unique<D3D9Backend>(); }

}  // namespace quib
