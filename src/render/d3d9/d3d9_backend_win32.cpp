// The Direct3D back end on Windows, driving the system's Direct3D 9 (d3d9.dll): device
// creation with its fall-backs, render-state mapping, textures, render targets, present with
// device loss, and the back-buffer read-back for screenshots. The software device of other
// systems implements the same calls with the same numbers, so the state values pass through.
#include <windows.h>
#include <d3d9.h>

#include <map>
#include <memory>
#include <vector>

#include "diag/log.h"
#include "platform/window.h"
#include "render/d3d9/d3d9_fault_injection.h"
#include "render/d3d9/d3d9_texture_fill.h"
#include "render/render.h"
#include "render/render_backend.h"

namespace quib {
namespace {

// Position, a packed diffuse colour and one texture coordinate pair: the layout of RenderVertex's
// x, y, z, argb, u, v, which drawIndexed passes with sizeof(RenderVertex) as the stride.
constexpr DWORD kVertexFormat = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Keeps what follows the last '/' or '\\' of __FILE__, e.g.
// "src/render/d3d9/d3d9_backend_win32.cpp" gives "d3d9_backend_win32.cpp"; the scan runs on each
// call.
const char* ModuleName() {
  const char* name = __FILE__;
  for (const char* p = name; *p; ++p) {
    if (*p == '/' || *p == '\\') name = p + 1;
  }
  return name;
}

// Only the results listed get their own name; every other HRESULT, success codes besides D3D_OK
// included, prints as "D3DERR_UNKNOWN".
const char* ResultName(HRESULT result) {
  switch (result) {
    case D3D_OK: return "D3D_OK";
    case D3DERR_DEVICELOST: return "D3DERR_DEVICELOST";
    case D3DERR_DEVICENOTRESET: return "D3DERR_DEVICENOTRESET";
    case D3DERR_INVALIDCALL: return "D3DERR_INVALIDCALL";
    case D3DERR_NOTAVAILABLE: return "D3DERR_NOTAVAILABLE";
    case D3DERR_OUTOFVIDEOMEMORY: return "D3DERR_OUTOFVIDEOMEMORY";
    case E_OUTOFMEMORY: return "E_OUTOFMEMORY";
    case D3DERR_DRIVERINTERNALERROR: return "D3DERR_DRIVERINTERNALERROR";
    default: return "D3DERR_UNKNOWN";
  }
}

// __LINE__ expands where the macro is used, so the log names the failing call's line in this file.
#define QUIB_D3D_WARNING(result, call_text) \
  QUIB_WARNING("D3D ERROR [%s]: %s < %s [%d]>", ResultName(result), call_text, ModuleName(), __LINE__)

// Releases a COM object on every way out of a scope.
template <typename T>
struct ComRelease {
  // The null check lets a ComPtr that never received an object, or was reset, go out of scope
  // without a call.
  void operator()(T* object) const {
    if (object) object->Release();
  }
};
template <typename T>
using ComPtr = std::unique_ptr<T, ComRelease<T>>;

// Any mode other than the two named ones, including unknown numbers, turns culling off.
DWORD CullToDevice(int mode) {
  switch (mode) {
    case kCullCounterClockwise: return D3DCULL_CCW;
    case kCullClockwise: return D3DCULL_CW;
    default: return D3DCULL_NONE;
  }
}

// The pitch is the locked level's row stride in bytes, which may be larger than width times bytes
// per pixel; the fill functions step rows by it.
cpu::LockedRect Locked(const D3DLOCKED_RECT& locked) {
  return cpu::LockedRect{static_cast<int>(locked.Pitch), static_cast<uint8_t*>(locked.pBits)};
}

// Textures and render targets are handed out as numeric handles that index textures_ and targets_;
// every device call is skipped while device_ is empty, so calls before init or after shutdown do
// nothing.
class D3D9Backend final : public RenderBackend {
 public:
  // shutdown releases textures and targets before the device and the Direct3D object.
  ~D3D9Backend() override { shutdown(); }

  BackendKind kind() const override { return BackendKind::kD3D9; }

  // Device creation tries up to three setups: the requested mode; if windowed failed, full screen
  // with the requested format (and the renderer is told it is now full screen); if full screen
  // failed either way, full screen with a 16-bit R5G6B5 back buffer.
  bool init(const BackendSettings& settings) override {
    // Drops any earlier device and its resources, so init can be called again.
    shutdown();
    settings_ = settings;
    ReadD3D9FaultEnvironment();
    LogPrintf("Initializing D3D...");
    direct3d_.reset(Direct3DCreate9(D3D_SDK_VERSION));
    if (!direct3d_) QUIB_ERROR("Direct3D: Can't create D3D object (Direct3DCreate9 failed)");
    // Used only in full screen; a windowed back buffer is always X8R8G8B8 (see presentParameters).
    const D3DFORMAT full_screen_format = settings.bit16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8;
    bool full_screen = settings.full_screen;
    D3DPRESENT_PARAMETERS pp = presentParameters(full_screen, full_screen_format);
    HRESULT result = createDevice(pp);
    // This retry sets full_screen, so a failure here also falls into the next step.
    if (FAILED(result) && !full_screen) {
      LogPrintf("CreateDevice failed: %s\nTrying full screen now.", ResultName(result));
      full_screen = true;
      TheRenderer().full_screen = true;
      pp = presentParameters(true, full_screen_format);
      result = createDevice(pp);
    }
    if (FAILED(result) && full_screen) {
      LogPrintf("CreateDevice failed in full screen: %s\nTrying different full screen format now.",
                ResultName(result));
      pp.BackBufferFormat = D3DFMT_R5G6B5;
      result = createDevice(pp);
    }
    if (FAILED(result)) QUIB_ERROR("Direct3D: Can't create D3D device (%s)", ResultName(result));
    // Kept for restoreBackBuffer, which resets the viewport to the back buffer's size after a
    // render target.
    parameters_ = pp;

    // World and view stay identity, so setProjection's matrix is the only transform applied to
    // vertex positions.
    IDirect3DDevice9* d = device_.get();
    D3DMATRIX identity = {};
    identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
    d->SetTransform(D3DTS_WORLD, &identity);
    d->SetTransform(D3DTS_VIEW, &identity);
    d->SetFVF(kVertexFormat);
    // Without lighting the vertex's diffuse colour is used as given; blending starts as the usual
    // source-alpha over blend.
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_ZENABLE, settings.zbuffer ? D3DZB_TRUE : D3DZB_FALSE);
    // Stage 0 multiplies texture colour and alpha by the vertex colour; with no texture bound the
    // stage uses the vertex colour alone.
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetSamplerState(0, D3DSAMP_BORDERCOLOR, 0);
    d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    // Mirrors whether the current target has a depth buffer; clear and beginRenderTarget consult
    // it before clearing depth.
    target_has_depth_ = settings.zbuffer;
    LogPrintf("Initializing D3D - done\n");
    return true;
  }

  // Safe to call repeatedly: a second call finds no device and only resets direct3d_, which is
  // already empty.
  void shutdown() override {
    // After a failed init only the Direct3D object may exist.
    if (!device_) {
      direct3d_.reset();
      return;
    }
    LogPrintf("Closing D3D... ");
    // The back buffer is restored while the device still lives, then targets (with their depth
    // surfaces) and textures go before the device itself.
    if (active_target_) endRenderTarget();
    targets_.clear();
    device_->SetTexture(0, nullptr);
    textures_.clear();
    device_.reset();
    direct3d_.reset();
    in_scene_ = false;
    LogPrintf("Closing D3D - done\n");
    const RendererState& r = TheRenderer();
    // E.g. 300 drawn and 100 skipped log 25.0%; with no quads at all the share is 0 instead of a
    // division by zero.
    const int total = r.quads_submitted + r.quads_skipped;
    LogPrintf("DrawImage - drawn: %d, skipped: %d (%4.1f%%)\n", r.quads_submitted, r.quads_skipped,
              total > 0 ? r.quads_skipped * 100.0f / float(total) : 0.0f);
  }

  bool beginScene() override {
    // A lost or not-yet-reset device refuses the scene, so the caller skips drawing for that
    // frame.
    if (!device_ || device_->TestCooperativeLevel() != D3D_OK) return false;
    in_scene_ = SUCCEEDED(device_->BeginScene());
    return in_scene_;
  }

  void endScene() override {
    if (device_ && in_scene_) device_->EndScene();
    in_scene_ = false;
  }

  void clear(uint32_t argb, float depth, bool clear_depth) override {
    if (!device_) return;
    // Depth is cleared only when the current target has a depth buffer, since Direct3D 9 rejects a
    // Z clear without one.
    DWORD flags = D3DCLEAR_TARGET | (clear_depth && target_has_depth_ ? DWORD(D3DCLEAR_ZBUFFER) : 0u);
    device_->Clear(0, nullptr, flags, argb, depth, 0);
  }

  PresentResult present() override {
    if (!device_) return PresentResult::kFailed;
    // An injected loss is reported without calling Present, and the count advances only while a
    // device exists.
    if (CountPresentForInjectedLoss()) return PresentResult::kDeviceLost;
    HRESULT result = device_->Present(nullptr, nullptr, nullptr, nullptr);
    // Only D3DERR_DEVICELOST is reported as loss; any other failure, D3DERR_DEVICENOTRESET
    // included, comes back as kFailed.
    if (result == D3DERR_DEVICELOST) return PresentResult::kDeviceLost;
    return SUCCEEDED(result) ? PresentResult::kOk : PresentResult::kFailed;
  }

  void setProjection(const Matrix4& projection) override {
    if (!device_) return;
    // Copied element for element, m[i][j] to m[i][j], with no transpose.
    D3DMATRIX m;
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) m.m[i][j] = projection.m[i][j];
    }
    device_->SetTransform(D3DTS_PROJECTION, &m);
  }

  void setBlendFactors(int source, int destination) override {
    if (!device_) return;
    // kBlendKeep leaves that factor as it is; any other number passes straight through as a
    // D3DBLEND value.
    if (source != kBlendKeep) device_->SetRenderState(D3DRS_SRCBLEND, DWORD(source));
    if (destination != kBlendKeep) device_->SetRenderState(D3DRS_DESTBLEND, DWORD(destination));
  }

  void setBlendEnabled(bool enabled) override {
    if (device_) device_->SetRenderState(D3DRS_ALPHABLENDENABLE, enabled ? TRUE : FALSE);
  }

  void setBlendEquation(BlendEquation equation) override {
    if (device_) device_->SetRenderState(D3DRS_BLENDOP, DWORD(equation));
  }

  void setColorMask(bool red, bool green, bool blue, bool alpha) override {
    if (!device_) return;
    // E.g. (true, true, true, false) gives RED | GREEN | BLUE, so drawing leaves the target's
    // alpha channel unchanged.
    DWORD mask = (red ? DWORD(D3DCOLORWRITEENABLE_RED) : 0u) | (green ? DWORD(D3DCOLORWRITEENABLE_GREEN) : 0u) |
                 (blue ? DWORD(D3DCOLORWRITEENABLE_BLUE) : 0u) | (alpha ? DWORD(D3DCOLORWRITEENABLE_ALPHA) : 0u);
    device_->SetRenderState(D3DRS_COLORWRITEENABLE, mask);
  }

  void setAlphaTest(int compare, int reference) override {
    if (!device_) return;
    if (compare == kCompareAlways) {
      device_->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
      return;
    }
    device_->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    // D3DCMPFUNC numbers start at 1 (D3DCMP_NEVER), so compare is sent one higher; the reference
    // value passes through unchanged.
    device_->SetRenderState(D3DRS_ALPHAFUNC, DWORD(compare + 1));
    device_->SetRenderState(D3DRS_ALPHAREF, DWORD(reference));
  }

  void setDepthTest(bool enabled) override {
    if (!device_) return;
    // Disabling turns off depth writes as well, and the ALWAYS function lets every pixel pass.
    device_->SetRenderState(D3DRS_ZENABLE, enabled ? D3DZB_TRUE : D3DZB_FALSE);
    device_->SetRenderState(D3DRS_ZWRITEENABLE, enabled ? TRUE : FALSE);
    // LESSEQUAL lets a later draw at the same depth replace what is there.
    device_->SetRenderState(D3DRS_ZFUNC, enabled ? D3DCMP_LESSEQUAL : D3DCMP_ALWAYS);
  }

  void setCullMode(int mode) override {
    if (device_) device_->SetRenderState(D3DRS_CULLMODE, CullToDevice(mode));
  }

  void bindTexture(NativeHandle texture) override {
    if (!device_) return;
    auto it = textures_.find(texture);
    // An unknown handle, such as 0 or a deleted texture, unbinds stage 0, so drawing becomes
    // untextured.
    device_->SetTexture(0, it != textures_.end() ? it->second.get() : nullptr);
  }

  void setAddressMode(int mode) override {
    if (!device_) return;
    // The same mode applies to both U and V; the number is passed through as a D3DTEXTUREADDRESS
    // value.
    device_->SetSamplerState(0, D3DSAMP_ADDRESSU, DWORD(mode));
    device_->SetSamplerState(0, D3DSAMP_ADDRESSV, DWORD(mode));
  }

  void drawIndexed(const RenderVertex* vertices, int vertex_count, const uint16_t* indices,
                   int index_count) override {
    if (!device_ || vertex_count <= 0 || index_count < 3) return;
    // Draws index_count / 3 triangles from user memory, e.g. 6 indices give 2 triangles; leftover
    // indices beyond a multiple of 3 are not drawn.
    device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, UINT(vertex_count), UINT(index_count / 3), indices,
                                    D3DFMT_INDEX16, vertices, sizeof(RenderVertex));
  }

  NativeTexture createTexture(const TextureUpload& upload) override {
    if (!device_) return {};
    const ImageView& image = upload.image;
    const cpu::Format format = D3D9TextureFormat(upload.sixteen_bit, image.has_alpha);
    IDirect3DTexture9* texture = nullptr;
    // One mip level in the managed pool, so the texture can be locked and filled here.
    HRESULT result = device_->CreateTexture(UINT(image.width), UINT(image.height), 1, 0, D3DFORMAT(format),
                                            D3DPOOL_MANAGED, &texture, nullptr);
    if (FAILED(result)) {
      QUIB_D3D_WARNING(result,
                       "D3DXCreateTexture(d3dDevice, surface->Width(), surface->Height(), 1, 0, format, "
                       "D3DPOOL_MANAGED, (IDirect3DTexture9**)&texture)");
      return {};
    }
    D3DLOCKED_RECT locked;
    // A failed lock is only logged: the texture is still kept and returned with unwritten pixels.
    if (FAILED(texture->LockRect(0, &locked, nullptr, 0))) {
      LogPrintf("failed to lock rect");
    } else {
      FillLockedFromImage(upload, format, Locked(locked));
      if (FAILED(texture->UnlockRect(0))) LogPrintf("failed to unlock rect");
    }
    return keep(texture);
  }

  NativeTexture createBlankTexture(const BlankTextureRequest& request) override {
    if (!device_) return {};
    const cpu::Format format = D3D9TextureFormat(request.sixteen_bit, request.has_alpha);
    // When both dynamic and render_target are set, the texture is created as dynamic.
    const DWORD usage = request.dynamic ? D3DUSAGE_DYNAMIC : request.render_target ? D3DUSAGE_RENDERTARGET : 0;
    // Dynamic textures and render targets live in video memory. Other blank textures are
    // filled later by updateTexture, which needs a lockable texture: the managed pool.
    const D3DPOOL pool = (request.dynamic || request.render_target) ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED;
    IDirect3DTexture9* texture = nullptr;
    HRESULT result = device_->CreateTexture(UINT(request.width), UINT(request.height), 1, usage, D3DFORMAT(format),
                                            pool, &texture, nullptr);
    if (FAILED(result)) {
      QUIB_D3D_WARNING(result,
                       "D3DXCreateTexture(d3dDevice, width, height, 1, dynamic ? D3DUSAGE_DYNAMIC : "
                       "(renderTarget ? D3DUSAGE_RENDERTARGET : 0), format, D3DPOOL_DEFAULT , &d3dTexture)");
      return {};
    }
    return keep(texture);
  }

  // A render target made on this texture stays in targets_, but beginRenderTarget then finds no
  // texture and returns false.
  void deleteTexture(NativeHandle texture) override {
    auto it = textures_.find(texture);
    if (it == textures_.end()) return;
    if (device_) {
      IDirect3DBaseTexture9* bound = nullptr;
      // GetTexture adds a reference to what it returns, hence the Release whether or not it
      // matches.
      if (SUCCEEDED(device_->GetTexture(0, &bound)) && bound) {
        // Unbinding first means stage 0 never names a texture that textures_ no longer holds.
        if (bound == it->second.get()) device_->SetTexture(0, nullptr);
        bound->Release();
      }
    }
    textures_.erase(it);
  }

  // Writes a tightly packed width x height block at (x, y) of level 0, converting to whatever
  // format that level has.
  void updateTexture(NativeHandle texture, const uint8_t* pixels, int x, int y, int width, int height,
                     RegionFormat format) override {
    auto it = textures_.find(texture);
    if (it == textures_.end() || !pixels) return;
    IDirect3DTexture9* t = it->second.get();
    D3DSURFACE_DESC description;
    if (FAILED(t->GetLevelDesc(0, &description))) return;
    // Only this rectangle is locked; locked.pBits then points at its top-left pixel.
    RECT rect{x, y, x + width, y + height};
    D3DLOCKED_RECT locked;
    if (FAILED(t->LockRect(0, &locked, &rect, 0))) {
      LogPrintf("failed to lock rect");
      return;
    }
    // The D3DFORMAT number is read as a cpu::Format, the two sharing their numbering.
    FillLockedFromRegion(pixels, width, height, format, cpu::Format(description.Format), Locked(locked));
    if (FAILED(t->UnlockRect(0))) LogPrintf("failed to unlock rect");
  }

  // The requested size and alpha are ignored; the target always matches the texture.
  NativeHandle createRenderTarget(NativeHandle texture, int /*width*/, int /*height*/, bool /*has_alpha*/,
                                  bool with_depth) override {
    auto it = textures_.find(texture);
    if (!device_ || it == textures_.end()) return 0;
    // Size and format come from level 0 of the texture.
    D3DSURFACE_DESC description;
    // Size and format come from level 0 of the texture.
    if (FAILED(it->second->GetLevelDesc(0, &description))) return 0;
    Target target;
    target.texture = texture;
    target.width = description.Width;
    target.height = description.Height;
    if (with_depth) {
      IDirect3DSurface9* depth = nullptr;
      // A separate 16-bit depth surface of the texture's size, whose contents may be discarded
      // between uses.
      HRESULT result = device_->CreateDepthStencilSurface(description.Width, description.Height, D3DFMT_D16,
                                                          D3DMULTISAMPLE_NONE, 0, TRUE, &depth, nullptr);
      if (FAILED(result)) {
        LogPrintf("Direct3D: render target %ux%u not created (%s)", description.Width, description.Height,
                  ResultName(result));
        return 0;
      }
      target.depth.reset(depth);
    }
    // Targets and textures draw from one counter, so a target handle never equals a texture
    // handle, and 0 (never issued) means failure.
    NativeHandle handle = ++last_handle_;
    targets_[handle] = std::move(target);
    return handle;
  }

  void releaseRenderTarget(NativeHandle target) override {
    auto it = targets_.find(target);
    if (it == targets_.end()) return;
    // Ending it first puts the back buffer back before the target's depth surface is released;
    // active_target_ points into this map node.
    if (active_target_ == &it->second) endRenderTarget();
    targets_.erase(it);
  }

  bool beginRenderTarget(NativeHandle target, uint32_t clear_argb, float depth, bool with_depth) override {
    auto it = targets_.find(target);
    // Only one target at a time: a begin while another is active returns false.
    if (!device_ || it == targets_.end() || active_target_) return false;
    auto tex = textures_.find(it->second.texture);
    if (tex == textures_.end()) return false;
    IDirect3DSurface9* surface = nullptr;
    if (FAILED(tex->second->GetSurfaceLevel(0, &surface))) return false;
    // GetSurfaceLevel added a reference; level drops it at scope end, after SetRenderTarget has
    // taken the device's own.
    ComPtr<IDirect3DSurface9> level(surface);
    IDirect3DSurface9* back = nullptr;
    IDirect3DSurface9* back_depth = nullptr;
    // The back buffer and its depth surface are held until restoreBackBuffer sets them back.
    device_->GetRenderTarget(0, &back);
    device_->GetDepthStencilSurface(&back_depth);  // none without a depth buffer
    saved_target_.reset(back);
    saved_depth_.reset(back_depth);
    if (FAILED(device_->SetRenderTarget(0, level.get()))) {
      restoreBackBuffer();
      return false;
    }
    device_->SetDepthStencilSurface(with_depth ? it->second.depth.get() : nullptr);
    D3DVIEWPORT9 viewport{0, 0, it->second.width, it->second.height, 0.0f, 1.0f};
    device_->SetViewport(&viewport);
    // Direct3D 9 does not nest scenes, so a target begun inside beginScene reuses that scene, and
    // endRenderTarget then leaves it open.
    began_scene_for_target_ = !in_scene_ && SUCCEEDED(device_->BeginScene());
    active_target_ = &it->second;
    // A target made without a depth surface gets none even when with_depth is asked, and its clear
    // skips depth.
    target_has_depth_ = with_depth && it->second.depth;
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | (target_has_depth_ ? DWORD(D3DCLEAR_ZBUFFER) : 0u), clear_argb,
                   depth, 0);
    return true;
  }

  void endRenderTarget() override {
    if (!active_target_) return;
    if (began_scene_for_target_) device_->EndScene();
    began_scene_for_target_ = false;
    restoreBackBuffer();
    active_target_ = nullptr;
    // The back buffer has a depth buffer exactly when zbuffer was set, as presentParameters asks
    // for one only then.
    target_has_depth_ = settings_.zbuffer;
  }

  // out receives width * height * 4 bytes. A back buffer in the default pool cannot be locked, so
  // it is first copied whole into a system-memory surface of the same size and format, and only
  // the requested rectangle of that copy is locked.
  bool readBackBuffer(int left, int top, int width, int height, uint8_t* out) override {
    if (!device_ || !out) return false;
    IDirect3DSurface9* back = nullptr;
    if (FAILED(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) return false;
    ComPtr<IDirect3DSurface9> back_buffer(back);
    D3DSURFACE_DESC description;
    if (FAILED(back->GetDesc(&description))) return false;
    IDirect3DSurface9* copy = nullptr;
    // GetRenderTargetData needs a system-memory surface matching the source's size and format.
    if (FAILED(device_->CreateOffscreenPlainSurface(description.Width, description.Height, description.Format,
                                                    D3DPOOL_SYSTEMMEM, &copy, nullptr))) {
      return false;
    }
    ComPtr<IDirect3DSurface9> system_copy(copy);
    if (FAILED(device_->GetRenderTargetData(back, copy))) return false;
    RECT rect{left, top, left + width, top + height};
    D3DLOCKED_RECT locked;
    if (FAILED(copy->LockRect(&locked, &rect, D3DLOCK_READONLY))) return false;
    // Any format other than R5G6B5 is read as four bytes per pixel.
    const bool sixteen = description.Format == D3DFMT_R5G6B5;
    // Bottom row first, each pixel as B, G, R, A.
    for (int y = 0; y < height; ++y) {
      // Output row y takes the rectangle's row height - 1 - y, so the bottom row comes first.
      const uint8_t* row = static_cast<const uint8_t*>(locked.pBits) + size_t(height - 1 - y) * size_t(locked.Pitch);
      uint8_t* dst = out + size_t(y) * size_t(width) * 4;
      for (int x = 0; x < width; ++x) {
        if (sixteen) {
          // Little-endian 5:6:5 pixel: low byte first.
          unsigned pixel = unsigned(row[x * 2]) | unsigned(row[x * 2 + 1]) << 8;
          // Each channel is widened by repeating its high bits below, e.g. r = 31 gives 248 | 7 =
          // 255 and r = 16 gives 128 | 4 = 132.
          unsigned r = (pixel >> 11) & 31, g = (pixel >> 5) & 63, b = pixel & 31;
          dst[x * 4] = uint8_t((b << 3) | (b >> 2));
          dst[x * 4 + 1] = uint8_t((g << 2) | (g >> 4));
          dst[x * 4 + 2] = uint8_t((r << 3) | (r >> 2));
          dst[x * 4 + 3] = 255;
        } else {
          // X8R8G8B8 memory is already B, G, R, X; the X byte is copied into the alpha place as it
          // is.
          for (int c = 0; c < 4; ++c) dst[x * 4 + c] = row[x * 4 + c];
        }
      }
    }
    copy->UnlockRect();
    return true;
  }

 private:
  // texture is a handle into textures_ and owns nothing; depth is owned, and empty for a target
  // without depth.
  struct Target {
    NativeHandle texture = 0;
    UINT width = 0;
    UINT height = 0;
    ComPtr<IDirect3DSurface9> depth;
  };

  HRESULT createDevice(D3DPRESENT_PARAMETERS& pp) {
    // An injected failure returns before any real creation is attempted.
    if (TakeInjectedCreationFailure()) return D3DERR_NOTAVAILABLE;
    IDirect3DDevice9* device = nullptr;
    // Software vertex processing works on every adapter, virtual ones included.
    HRESULT result = direct3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, WindowHandle(),
                                             D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_FPU_PRESERVE, &pp,
                                             &device);
    // device_ is set only on success, so it stays empty across failed attempts.
    if (SUCCEEDED(result)) device_.reset(device);
    return result;
  }

  // Also runs when SetRenderTarget failed, so saved_target_ may be empty; the saved depth is set
  // back even when it is null.
  void restoreBackBuffer() {
    if (saved_target_) device_->SetRenderTarget(0, saved_target_.get());
    device_->SetDepthStencilSurface(saved_depth_.get());
    saved_target_.reset();
    saved_depth_.reset();
    // Viewport back to the full back buffer of the device as created.
    D3DVIEWPORT9 viewport{0, 0, parameters_.BackBufferWidth, parameters_.BackBufferHeight, 0.0f, 1.0f};
    device_->SetViewport(&viewport);
  }

  // Windowed mode always uses X8R8G8B8 and presents immediately; the vsync choice applies only in
  // full screen.
  D3DPRESENT_PARAMETERS presentParameters(bool full_screen, D3DFORMAT full_screen_format) const {
    D3DPRESENT_PARAMETERS pp = {};
    pp.BackBufferCount = 1;
    pp.BackBufferWidth = UINT(settings_.back_buffer_width);
    pp.BackBufferHeight = UINT(settings_.back_buffer_height);
    pp.EnableAutoDepthStencil = settings_.zbuffer ? TRUE : FALSE;
    pp.AutoDepthStencilFormat = D3DFMT_D16;
    // With DISCARD the back buffer's contents are undefined after each Present.
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = WindowHandle();
    pp.Windowed = full_screen ? FALSE : TRUE;
    if (full_screen) {
      pp.BackBufferFormat = full_screen_format;
      // DEFAULT waits for the vertical retrace; IMMEDIATE does not.
      pp.PresentationInterval = settings_.vsync ? D3DPRESENT_INTERVAL_DEFAULT : D3DPRESENT_INTERVAL_IMMEDIATE;
    } else {
      // The desktop's display mode: 32 bits.
      pp.BackBufferFormat = D3DFMT_X8R8G8B8;
      pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    }
    return pp;
  }

  // Takes over the reference CreateTexture returned; the reported size is read from level 0 of
  // what the device created.
  NativeTexture keep(IDirect3DTexture9* texture) {
    D3DSURFACE_DESC description{};
    texture->GetLevelDesc(0, &description);
    NativeTexture out{++last_handle_, int(description.Width), int(description.Height)};
    textures_[out.handle].reset(texture);
    return out;
  }

  BackendSettings settings_;
  // The parameters of the device actually created, including any fall-back changes.
  D3DPRESENT_PARAMETERS parameters_ = {};
  ComPtr<IDirect3D9> direct3d_;
  ComPtr<IDirect3DDevice9> device_;
  // Handles are never reused, so a stale handle cannot name a newer texture.
  NativeHandle last_handle_ = 0;
  std::map<NativeHandle, ComPtr<IDirect3DTexture9>> textures_;
  std::map<NativeHandle, Target> targets_;
  // Points into targets_, whose nodes do not move; null outside a beginRenderTarget /
  // endRenderTarget pair.
  Target* active_target_ = nullptr;
  ComPtr<IDirect3DSurface9> saved_target_;
  ComPtr<IDirect3DSurface9> saved_depth_;
  // Set by a successful beginScene and cleared by endScene and shutdown.
  bool in_scene_ = false;
  // True only when beginRenderTarget opened the scene itself, so endRenderTarget closes exactly
  // that one.
  bool began_scene_for_target_ = false;
  bool target_has_depth_ = false;
};

}  // namespace

// The backend starts without a device; init must succeed before anything is drawn.
std::unique_ptr<RenderBackend> CreateD3D9Backend() { return std::make_unique<D3D9Backend>(); }

}  // namespace quib
