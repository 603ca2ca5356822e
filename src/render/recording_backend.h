// A back end without a device: it records what the renderer core sends (calls, states, draws,
// textures) so that tests can check it without pixels. Failures can be injected.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "render/render_backend.h"

namespace quib {

struct RecordedDraw {
  std::vector<RenderVertex> vertices;  // as handed over (prepared by the core)
  std::vector<uint16_t> indices;
  NativeHandle texture = 0;  // bound at the time of the draw
  int address_mode = 0;
  int blend_source = 0;
  int blend_destination = 0;
  bool blend_enabled = false;
};

struct RecordedTexture {
  int width = 0;
  int height = 0;
  bool has_alpha = false;
  bool sixteen_bit = false;
  bool render_target = false;
  bool dynamic = false;
  std::vector<uint8_t> pixels;     // RGBA as uploaded (32-bit textures)
  std::vector<uint16_t> pixels16;  // 16-bit textures: 4-4-4-4 (RGBA order) or 5-6-5
};

class RecordingBackend : public RenderBackend {
 public:
  explicit RecordingBackend(BackendKind kind) : kind_(kind) {}

  BackendKind kind() const override { return kind_; }
  bool init(const BackendSettings& settings) override;
  void shutdown() override;
  bool beginScene() override;
  void endScene() override;
  void clear(uint32_t argb, float depth, bool clear_depth) override;
  PresentResult present() override;
  void setProjection(const Matrix4& projection) override;
  void setBlendFactors(int source, int destination) override;
  void setBlendEnabled(bool enabled) override;
  void setBlendEquation(BlendEquation equation) override;
  void setColorMask(bool red, bool green, bool blue, bool alpha) override;
  void setAlphaTest(int compare, int reference) override;
  void setDepthTest(bool enabled) override;
  void setCullMode(int mode) override;
  void bindTexture(NativeHandle texture) override;
  void setAddressMode(int mode) override;
  void drawIndexed(const RenderVertex* vertices, int vertex_count, const uint16_t* indices,
                   int index_count) override;
  NativeTexture createTexture(const TextureUpload& upload) override;
  NativeTexture createBlankTexture(const BlankTextureRequest& request) override;
  void deleteTexture(NativeHandle texture) override;
  void updateTexture(NativeHandle texture, const uint8_t* pixels, int x, int y, int width,
                     int height, RegionFormat format) override;
  NativeHandle createRenderTarget(NativeHandle texture, int width, int height, bool has_alpha,
                                  bool with_depth) override;
  void releaseRenderTarget(NativeHandle target) override;
  bool beginRenderTarget(NativeHandle target, uint32_t clear_argb, float depth,
                         bool with_depth) override;
  void endRenderTarget() override;
  bool readBackBuffer(int left, int top, int width, int height, uint8_t* out) override;

  // The back buffer's pixel (x, y) as readBackBuffer reports it (B, G, R, A): a pattern made
  // from its coordinates, so a test can tell which rectangle was read.
  static uint32_t BackBufferPixel(int x, int y);

  // What was received, in order: one line per call ("bind 3", "draw 4 6", ...).
  std::vector<std::string> calls;
  std::vector<RecordedDraw> draws;
  std::map<NativeHandle, RecordedTexture> textures;  // live textures
  std::vector<NativeHandle> deleted_textures;
  Matrix4 projection;
  BackendSettings settings;
  bool initialized = false;
  NativeHandle bound_texture = 0;
  int address_mode = 0;
  int blend_source = kBlendSrcAlpha;
  int blend_destination = kBlendInvSrcAlpha;
  bool blend_enabled = true;
  NativeHandle current_target = 0;

  // Failures to inject.
  bool fail_init = false;
  bool fail_begin_scene = false;
  bool fail_textures = false;
  bool fail_render_targets = false;
  bool fail_begin_target = false;
  bool fail_read_back = false;
  PresentResult present_result = PresentResult::kOk;

  // Forgets the recorded calls and draws (not the textures or states).
  void clearRecording();
  // The recorded calls that begin with prefix.
  std::vector<std::string> callsStartingWith(const std::string& prefix) const;

 private:
  NativeHandle newHandle() { return next_handle_++; }
  void record(std::string line) { calls.push_back(std::move(line)); }

  BackendKind kind_;
  NativeHandle next_handle_ = 1;
  std::map<NativeHandle, NativeHandle> render_targets_;  // target -> texture
};

}  // namespace quib
