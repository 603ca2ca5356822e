// The software device behind the default back end: a fixed-function rasterizer with the
// conventions of the API that back end is written against (pixel centres on integers, top-left
// fill rule, B,G,R,A memory, render targets not flipped). It owns a back buffer and shows it
// through a present sink; it knows nothing of windows.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "render/cpu_device/cpu_chunked_store.h"
#include "render/cpu_device/cpu_raster.h"
#include "render/cpu_device/cpu_surface.h"
#include "render/cpu_device/cpu_types.h"

namespace quib::cpu {

class RowWorker;
class Device;

// Receives the finished back buffer at present: rows of B,G,R,A bytes, top row first.
using PresentSink = std::function<void(const uint8_t* bgra, int width, int height, int pitch)>;

// Draws into a texture of a fixed size and format, with its own depth buffer when asked.
class RenderToSurface {
 public:
  // Ends a scene still open (the device goes back to the back buffer).
  ~RenderToSurface();
  RenderToSurface(const RenderToSurface&) = delete;
  RenderToSurface& operator=(const RenderToSurface&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  Format format() const { return format_; }
  bool hasDepth() const { return depth_ != nullptr; }

  // Makes target (which must match the size and be a render target) the device's target.
  Result beginScene(const std::shared_ptr<Texture>& target);
  // Back to the back buffer.
  Result endScene();

 private:
  friend class Device;
  RenderToSurface(Device& device, int width, int height, Format format, bool depth);
  Device& device_;
  int width_, height_;
  Format format_;
  std::unique_ptr<DepthBuffer> depth_;
  std::shared_ptr<Texture> target_;
};

class Device {
 public:
  // Creation fails with the injected result while injected failures remain (see
  // InjectCreationFailures), and for unusable parameters.
  static Result Create(const PresentParameters& parameters, std::unique_ptr<Device>& out);
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // kDeviceLost after a loss until reset.
  Result testCooperativeLevel() const;
  // New presentation parameters: new back buffer and depth buffer. Clears a loss.
  Result reset(const PresentParameters& parameters);
  const PresentParameters& presentParameters() const { return parameters_; }

  Result beginScene();
  Result endScene();
  bool inScene() const { return in_scene_; }

  // flags: kClearTarget, kClearZBuffer. The whole current target.
  Result clear(uint32_t flags, uint32_t color, float z, uint32_t stencil);

  Result setTransform(TransformKind kind, const Matrix& matrix);
  Result setRenderState(RenderState state, uint32_t value);
  uint32_t renderState(RenderState state) const;
  Result setSamplerState(int sampler, SamplerState state, uint32_t value);
  uint32_t samplerState(SamplerState state) const;
  Result setTextureStageState(int stage, TextureStageState state, uint32_t value);
  Result setTexture(int stage, std::shared_ptr<Texture> texture);
  const std::shared_ptr<Texture>& texture() const { return texture_; }

  // Triangle list from caller memory: primitive_count triangles of 16-bit indices into
  // vertex_count vertices (indices are relative to the vertex pointer and must lie in
  // [min_index, min_index + vertex_count)).
  Result drawIndexedPrimitiveUP(PrimitiveType type, unsigned min_index, unsigned vertex_count,
                                unsigned primitive_count, const uint16_t* indices,
                                const void* vertices, unsigned stride);

  Result createTexture(int width, int height, Format format, Usage usage, Pool pool,
                       std::shared_ptr<Texture>& out);
  Result createRenderToSurface(int width, int height, Format format, bool depth,
                               std::unique_ptr<RenderToSurface>& out);

  // The back buffer's pixels in rect as 8-bit ARGB words, top row first.
  Result readBackBuffer(const Rect& rect, std::vector<uint32_t>& argb);
  const Surface& backBuffer();

  // With two threads, draws are queued (with copies of their vertices and indices): the worker
  // sets them up and draws them in the background as they come, and what is left is shared
  // between both threads when something needs the pixels: present, read-back, a change of
  // target, a texture lock, reset. A clear is queued like a draw. This draws them now.
  void flushDraws();

  // Shows the back buffer through the sink. kDeviceLost when the device is lost. With two
  // threads the sink may be called later, once the frame is drawn: at the next call that needs
  // the back buffer (draw, clear, read-back, flushDraws, reset, destruction), before it changes.
  Result present();
  void setPresentSink(PresentSink sink) { sink_ = std::move(sink); }

  // Marks the device lost (what a display change does to a real device).
  void loseDevice() { lost_ = true; }

  // Speed settings; the picture is the same with any of them.
  void setFastPaths(bool on) { fast_paths_ = on; }
  // The fill fast path alone (bilinear, blended spans); off, those spans take the general path.
  void setFillFastPath(bool on) { fill_fast_path_ = on; }
  void setSimd(bool on);
  // The widest SIMD form of the fill fast path to use (no wider than the processor has).
  void setSimdLevel(SimdLevel level);
  SimdLevel simdLevel() const { return simd_ ? simd_level_ : SimdLevel::kScalar; }
  void setThreads(int count);
  int threads() const { return threads_; }
  // Queued primitives the worker has drawn so far ahead of the next flush (0 with one thread).
  size_t drawnAhead() const { return drawn_.load(); }
  // For tests: at a flush, the worker draws each draw the caller's thread sets up before the
  // next is set up, so that it surely draws some of them, and draws the last one while the
  // caller's thread sorts it into bands, so that the split has to skip it. The picture is the
  // same.
  void setFlushWaitsForWorker(bool on) { flush_waits_for_worker_ = on; }
  // Primitives set up at the last flush by the caller's thread that the worker drew.
  size_t drawnLateByWorker() const { return late_drawn_.load(); }

 private:
  friend class RenderToSurface;
  explicit Device(const PresentParameters& parameters);
  void setTarget(Surface* target, DepthBuffer* depth);
  DrawContext drawContext() const;

  PresentParameters parameters_;
  std::unique_ptr<Surface> back_buffer_;
  std::unique_ptr<DepthBuffer> auto_depth_;
  Surface* target_ = nullptr;
  DepthBuffer* target_depth_ = nullptr;
  bool in_scene_ = false;
  bool lost_ = false;

  Matrix world_ = Matrix::Identity(), view_ = Matrix::Identity(), projection_ = Matrix::Identity();
  Matrix combined_ = Matrix::Identity();
  uint32_t render_states_[256] = {};
  uint32_t sampler_states_[16] = {};
  uint32_t stage_states_[32] = {};
  std::shared_ptr<Texture> texture_;

  bool fast_paths_ = true;
  bool fill_fast_path_ = true;
  bool simd_ = true;
  SimdLevel simd_level_ = SimdLevel::kScalar;
  int threads_ = 1;
  std::unique_ptr<RowWorker> worker_;
  PresentSink sink_;

  // A draw call with everything its triangles are set up with, captured when it is made.
  struct QueuedDraw {
    DrawContext ctx;
    std::shared_ptr<Texture> texture;  // kept alive while queued
    Matrix combined;
    Viewport viewport{};
    int texture_width = 1, texture_height = 1;
    bool textured = false, depth = false, allow_rectangles = true;
    uint32_t cull = kCullNone;
    // With two threads, copies of the call's vertices and of its indices (rebased to the first
    // vertex): the worker sets the triangles up later. Kept allocated from one use to the next.
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
    // A queued clear (two threads): what it clears (0: the entry is a draw) and to what.
    uint32_t clear_flags = 0;
    uint32_t clear_color = 0;
    float clear_z = 1.0f;
    DepthBuffer* clear_depth = nullptr;
  };
  struct Primitive {
    TriangleSetup setup;
    uint32_t draw = 0;  // index in queue_
    bool rectangle = false;
    bool clear = false;  // the clear of its queue entry, over its rows
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;  // pixel bounds (the rectangle itself for rectangles)
  };
  using PrimitiveStore = ChunkedStore<Primitive, 1024, 1024>;
  // A new entry at the end of the queue, with the device's state captured, that gives at most
  // most_primitives primitives (a full queue is flushed first).
  QueuedDraw& queueDraw(size_t most_primitives);
  // Two threads: the queue's last entry is the worker's to set up and draw.
  void handOverQueued();
  void captureDraw(QueuedDraw& draw) const;
  // Sets up the triangles of queue_[draw] (corners: its vertices, indices below count) into out.
  void buildPrimitives(uint32_t draw, const Vertex* corners, int count, const uint16_t* indices,
                       unsigned primitive_count, PrimitiveStore& out) const;
  void setUpCopied(size_t draw, PrimitiveStore& out) const;
  void drawPrimitive(const Primitive& p, RowRange rows) const;
  void showBackBuffer();
  static void ClearRows(uint32_t flags, uint32_t color, float z, Surface* target, DepthBuffer* depth, int y0, int y1);
  // The worker's background work: the handed-over draws, set up and drawn in order.
  void drawHandedOver(const std::atomic<bool>& hold);

  // With two threads the caller's thread only captures each draw; the worker, in the
  // background, claims the handed-over draws one by one (next_set_up_), sets them up into
  // primitives_ and draws them (drawn_). At a flush the caller's thread claims the draws left
  // (late_set_up_) and sets them up into late_primitives_, handing each draw's primitives over
  // as it goes (late_handed_over_), while the worker goes on drawing: its own primitives, then
  // the late ones. Then it sorts the late primitives the worker has not drawn into bands while
  // the worker draws on, holds the worker and shares the rest out (skipping what the worker drew
  // during the sort). primitives_ belongs to the worker while it is not held.
  // With one thread draws are set up as they come and drawn at once.
  ChunkedStore<QueuedDraw> queue_;
  PrimitiveStore primitives_;
  PrimitiveStore late_primitives_;
  size_t primitive_bound_ = 0;  // most primitives the queued draws can give
  // What the caller's thread writes, what both threads claim and what the worker writes after
  // each primitive lie in cache lines of their own, so that neither thread's stores slow the
  // other's.
  alignas(64) std::atomic<size_t> handed_over_{0};
  std::atomic<bool> late_set_up_{false};
  std::atomic<size_t> late_handed_over_{0};
  alignas(64) std::atomic<size_t> next_set_up_{0};
  alignas(64) std::atomic<size_t> drawn_{0};
  std::atomic<size_t> late_drawn_{0};
  alignas(64) bool flush_waits_for_worker_ = false;
  bool present_pending_ = false;  // present() returned; the sink gets the frame at the flush
  // Primitives not drawn at a flush by band of rows: late ones (indices in late_primitives_) and
  // the worker's own (indices in primitives_).
  std::vector<std::vector<uint32_t>> band_lists_;
  std::vector<std::vector<uint32_t>> early_band_lists_;
  std::vector<uint32_t> present_scratch_;
  // Points at this device while it lives; textures it made reach it through a weak link.
  std::shared_ptr<Device*> self_;
};

// Threads that devices created from now on draw with (1 or 2; 0: 2 when the machine has two
// cores or more). For measurements; the picture is the same.
void SetDefaultDeviceThreads(int count);

// Test and developer hooks that make devices fail the way a real one does.
// The next `count` device creations fail with `result`.
void InjectCreationFailures(int count, Result result = Result::kNotAvailable);
int PendingCreationFailures();
// The next present of any device reports a lost device (and the device stays lost).
void InjectDeviceLoss();

}  // namespace quib::cpu
