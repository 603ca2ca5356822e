/*
 * Implements a software rendering device with a fixed-function state API: draw and clear calls
 * snapshot the current states into queued draws, and triangles are transformed, clipped against a
 * guard band, culled and set up as primitives, which are rasterised so that each row sees them in
 * queue order. With one thread a draw is set up and drawn at once; with two, the caller copies the
 * draw's vertices and indices and hands it to a background worker, which sets up and draws
 * handed-over draws in order while the caller goes on. A flush (before reading, presenting,
 * retargeting, locking a texture, or when the stores could overflow) sets up the draws the worker
 * has not claimed and lets it draw on. It then holds the worker and draws what remains, either on
 * this thread or split into bands of rows shared by both threads. Atomic counters coordinate the
 * two threads and are reset with the stores at the end of a flush; RenderToSurface redirects the
 * device to a texture's surface for one scene.
 */
#include "render/cpu_device/cpu_device.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

#include "render/cpu_device/cpu_pixel.h"
#include "render/cpu_device/cpu_round.h"
#include "render/cpu_device/cpu_span_kernels.h"
#include "render/cpu_device/cpu_timeline.h"
#include "render/cpu_device/cpu_worker.h"

namespace quib::cpu {

namespace {

// Pending injected failures: each later Create call consumes one and returns g_creation_result
// instead of building a device.
std::atomic<int> g_creation_failures{0};
std::atomic<Result> g_creation_result{Result::kNotAvailable};
// Set by InjectDeviceLoss and consumed by the next present() of any device, which then reports
// loss until reset().
std::atomic<bool> g_lose_at_present{false};
// Thread count for devices created afterwards; zero or less lets the constructor pick from the
// hardware.
std::atomic<int> g_default_threads{0};

// Both dimensions must lie in 1..16384, and the same bound serves as the row range meaning all
// rows when a primitive is drawn without bands.
constexpr int kMaxSurfaceSize = 16384;
bool UsableSize(int width, int height) {
  return width > 0 && height > 0 && width <= kMaxSurfaceSize && height <= kMaxSurfaceSize;
}
// Draws with fewer pixels than this stay on one thread.
constexpr int64_t kSplitPixels = 8192;
// Triangles of a draw call set up at once: clipped, each gives at most 7 primitives, so a
// slice always fits the queue.
constexpr unsigned kSliceTriangles = 8192;

// A vertex in clip space with its attributes, for clipping.
struct ClipVertex {
  // Clip-space position from Transform, before the divide by w.
  float x, y, z, w;
  float c[4];  // a, r, g, b as 0..255
  float u, v;
  // The vertex's own colour, which c rounds back to, until clipping blends colours.
  uint32_t color;
  // True while color still holds the vertex's packed colour; Lerp clears it, so project rounds c
  // instead.
  bool exact_color;
};

// The position is a row vector with an implied w of 1, so row 3 of the matrix is the translation;
// the packed ARGB colour is split into four float channels.
ClipVertex Transform(const Vertex& v, const Matrix& m) {
  ClipVertex o;
  o.x = v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + m.m[3][0];
  o.y = v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + m.m[3][1];
  o.z = v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + m.m[3][2];
  o.w = v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + m.m[3][3];
  o.c[0] = float(v.color >> 24);
  o.c[1] = float((v.color >> 16) & 255);
  o.c[2] = float((v.color >> 8) & 255);
  o.c[3] = float(v.color & 255);
  o.u = v.u;
  o.v = v.v;
  o.color = v.color;
  o.exact_color = true;
  return o;
}

// Distances to the clip planes: near (z >= 0), w kept positive, and a guard band that keeps
// snapped screen positions far inside the fixed-point range.
constexpr int kPlaneCount = 6;
// Zero or more means inside. With guard 51.2, x = 40 and w = 1 give 11.2 on plane 2 and 91.2 on
// plane 3, so the vertex passes both.
float PlaneDistance(const ClipVertex& v, int plane, float guard) {
  switch (plane) {
    case 0: return v.z;
    // The small margin above zero keeps the later 1 / w finite.
    case 1: return v.w - 1e-6f;
    case 2: return guard * v.w - v.x;
    case 3: return guard * v.w + v.x;
    case 4: return guard * v.w - v.y;
    default: return guard * v.w + v.y;
  }
}

// Written as !(d >= 0) so that a NaN distance counts as outside and sends the triangle through
// clipping.
bool Inside(const ClipVertex& v, float guard) {
  for (int p = 0; p < kPlaneCount; ++p) {
    if (!(PlaneDistance(v, p, guard) >= 0.0f)) return false;
  }
  return true;
}

// Every attribute is interpolated linearly in clip space; the result no longer carries an exact
// packed colour.
ClipVertex Lerp(const ClipVertex& a, const ClipVertex& b, float t) {
  ClipVertex o;
  o.x = a.x + (b.x - a.x) * t;
  o.y = a.y + (b.y - a.y) * t;
  o.z = a.z + (b.z - a.z) * t;
  o.w = a.w + (b.w - a.w) * t;
  for (int i = 0; i < 4; ++i) o.c[i] = a.c[i] + (b.c[i] - a.c[i]) * t;
  o.u = a.u + (b.u - a.u) * t;
  o.v = a.v + (b.v - a.v) * t;
  o.color = 0;
  o.exact_color = false;
  return o;
}

// Sutherland-Hodgman against every plane; returns the vertex count of the polygon.
int ClipPolygon(ClipVertex* poly, int count, float guard) {
  // Each plane adds at most one vertex to a convex polygon, so a triangle grows to at most 3 + 6
  // vertices and scratch cannot overflow.
  ClipVertex scratch[3 + kPlaneCount];
  // The loop stops early once a plane leaves no vertices.
  for (int p = 0; p < kPlaneCount && count > 0; ++p) {
    int out = 0;
    for (int i = 0; i < count; ++i) {
      const ClipVertex& a = poly[i];
      const ClipVertex& b = poly[(i + 1) % count];
      float da = PlaneDistance(a, p, guard), db = PlaneDistance(b, p, guard);
      bool ina = da >= 0.0f, inb = db >= 0.0f;
      if (ina) scratch[out++] = a;
      // The edge crosses the plane: t puts the new vertex where the interpolated distance is zero,
      // e.g. da = 2 and db = -1 give t = 2/3.
      if (ina != inb) scratch[out++] = Lerp(a, b, da / (da - db));
    }
    count = out;
    std::copy(scratch, scratch + count, poly);
  }
  return count;
}

// Rounds half away from zero, then clamps to 0..255: 254.5 gives 255 and -0.7 gives 0.
uint32_t RoundChannel(float c) {
  return uint32_t(std::clamp<int64_t>(RoundHalfAway(double(c)), 0, 255));
}

// Twice the signed area in the fixed-point screen units of 1/256 pixel; with y growing downward,
// positive means clockwise, as culled uses it.
int64_t TwiceArea(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
  return (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
}

// Ceiling of v / 256 by an arithmetic shift: 2600 gives 11 and -2600 gives -10, the first pixel at
// or past a fixed-point coordinate.
int64_t CeilDiv256(int64_t v) { return -((-v) >> 8); }

// Whether every index lies in [first, first + vertex_count). One pass without an early exit,
// which the compiler turns into vector compares: every draw's indices are checked.
bool IndicesInRange(const uint16_t* indices, size_t count, unsigned first, unsigned vertex_count) {
  // Example: first 100 and vertex_count 4 accept 100..103 and reject 99 and 104.
  const unsigned end = first + vertex_count;
  unsigned outside = 0;
  for (size_t i = 0; i < count; ++i) outside |= unsigned(indices[i] < first) | unsigned(indices[i] >= end);
  return outside == 0;
}

}  // namespace

void InjectCreationFailures(int count, Result result) {
  // The result is stored before the count, so a Create that sees the new count also reads the new
  // result.
  g_creation_result = result;
  g_creation_failures = count;
}
int PendingCreationFailures() { return g_creation_failures; }
void InjectDeviceLoss() { g_lose_at_present = true; }
void SetDefaultDeviceThreads(int count) { g_default_threads = count; }

// ---- RenderToSurface ----

RenderToSurface::RenderToSurface(Device& device, int width, int height, Format format, bool depth)
    : device_(device), width_(width), height_(height), format_(format) {
  // The depth buffer, if any, belongs to this object and is bound only during its scenes.
  if (depth) depth_ = std::make_unique<DepthBuffer>(width, height);
}

RenderToSurface::~RenderToSurface() {
  // A scene still open at destruction is ended, so the device goes back to its back buffer.
  if (target_) endScene();
}

Result RenderToSurface::beginScene(const std::shared_ptr<Texture>& target) {
  // The texture must exist, match this object's size and be a render target, and this object must
  // have no open scene.
  if (!target || target_ || target->width() != width_ || target->height() != height_ ||
      !target->isRenderTarget()) {
    return Result::kInvalidCall;
  }
  // Any open scene, the device's own or another RenderToSurface's, blocks this one.
  if (device_.in_scene_) return Result::kInvalidCall;
  target_ = target;
  device_.setTarget(&target->surface(), depth_.get());
  device_.in_scene_ = true;
  return Result::kOk;
}

Result RenderToSurface::endScene() {
  if (!target_) return Result::kInvalidCall;
  // Flushing before target_ is released keeps the texture, and the surface the queued draws write
  // to, alive until they are drawn.
  device_.flushDraws();
  target_.reset();
  device_.in_scene_ = false;
  // The back buffer and automatic depth buffer are bound again, whatever was bound before
  // beginScene.
  device_.setTarget(device_.back_buffer_.get(), device_.auto_depth_.get());
  return Result::kOk;
}

// ---- Device ----

Result Device::Create(const PresentParameters& parameters, std::unique_ptr<Device>& out) {
  out.reset();
  int pending = g_creation_failures.load();
  // Takes one injected failure atomically: on a lost race compare_exchange_weak reloads pending
  // and the loop retries; it ends when the count is zero or this call has decremented it, so
  // pending > 0 below means this call consumed one.
  while (pending > 0 && !g_creation_failures.compare_exchange_weak(pending, pending - 1)) {
  }
  if (pending > 0) return g_creation_result.load();
  if (!UsableSize(parameters.back_buffer_width, parameters.back_buffer_height)) return Result::kInvalidCall;
  Format f = parameters.back_buffer_format;
  // Only these three back buffer formats are accepted; any other gives kNotAvailable rather than
  // kInvalidCall.
  if (f != Format::kX8R8G8B8 && f != Format::kA8R8G8B8 && f != Format::kR5G6B5) return Result::kNotAvailable;
  out.reset(new Device(parameters));
  return Result::kOk;
}

// self_ is the handle textures keep weakly for their before-lock flush; the destructor nulls the
// pointer it holds, so a lock afterwards flushes nothing.
Device::Device(const PresentParameters& parameters) : self_(std::make_shared<Device*>(this)) {
  // Initial states; reset below sets kZEnable from the present parameters.
  render_states_[uint32_t(RenderState::kZWriteEnable)] = 1;
  render_states_[uint32_t(RenderState::kZFunc)] = kCmpLessEqual;
  render_states_[uint32_t(RenderState::kAlphaFunc)] = kCmpAlways;
  render_states_[uint32_t(RenderState::kSrcBlend)] = kBlendOne;
  render_states_[uint32_t(RenderState::kDestBlend)] = kBlendZero;
  render_states_[uint32_t(RenderState::kBlendOp)] = kBlendOpAdd;
  render_states_[uint32_t(RenderState::kCullMode)] = kCullCounterClockwise;
  render_states_[uint32_t(RenderState::kColorWriteEnable)] = kWriteAll;
  render_states_[uint32_t(RenderState::kLighting)] = 1;
  sampler_states_[uint32_t(SamplerState::kAddressU)] = kAddressWrap;
  sampler_states_[uint32_t(SamplerState::kAddressV)] = kAddressWrap;
  sampler_states_[uint32_t(SamplerState::kMagFilter)] = kFilterPoint;
  sampler_states_[uint32_t(SamplerState::kMinFilter)] = kFilterPoint;
  stage_states_[uint32_t(TextureStageState::kColorOp)] = kTextureOpModulate;
  stage_states_[uint32_t(TextureStageState::kAlphaOp)] = kTextureOpModulate;
  setSimd(true);
  int threads = g_default_threads.load();
  // Without a set default: two threads when the hardware reports at least two, else one.
  setThreads(threads > 0 ? threads : (std::thread::hardware_concurrency() >= 2 ? 2 : 1));
  reset(parameters);
}

Device::~Device() {
  // Queued draws are finished before the worker is removed, since it draws from this object's
  // queue.
  flushDraws();
  worker_.reset();
  *self_ = nullptr;
}

const Surface& Device::backBuffer() {
  // The surface is returned only once every queued draw has reached it.
  flushDraws();
  return *back_buffer_;
}

Result Device::testCooperativeLevel() const { return lost_ ? Result::kDeviceLost : Result::kOk; }

Result Device::reset(const PresentParameters& parameters) {
  // A rejected size fails before anything changes, so the old back buffer stays in place.
  if (!UsableSize(parameters.back_buffer_width, parameters.back_buffer_height)) return Result::kInvalidCall;
  flushDraws();
  parameters_ = parameters;
  back_buffer_ = std::make_unique<Surface>(parameters.back_buffer_width, parameters.back_buffer_height,
                                           parameters.back_buffer_format);
  auto_depth_.reset();
  if (parameters.enable_auto_depth_stencil) {
    auto_depth_ = std::make_unique<DepthBuffer>(parameters.back_buffer_width, parameters.back_buffer_height);
  }
  // Depth testing follows the automatic depth buffer: on with it, off without.
  render_states_[uint32_t(RenderState::kZEnable)] = parameters.enable_auto_depth_stencil ? 1 : 0;
  setTarget(back_buffer_.get(), auto_depth_.get());
  // A reset also closes any open scene and clears the loss flag.
  in_scene_ = false;
  lost_ = false;
  return Result::kOk;
}

void Device::setTarget(Surface* target, DepthBuffer* depth) {
  // flushDraws splits rows by target_'s height and queued draws record target_'s size as their
  // viewport, so draws for the old target are finished before it changes.
  flushDraws();
  target_ = target;
  target_depth_ = depth;
}

Result Device::beginScene() {
  if (in_scene_) return Result::kInvalidCall;
  in_scene_ = true;
  return Result::kOk;
}

Result Device::endScene() {
  if (!in_scene_) return Result::kInvalidCall;
  in_scene_ = false;
  return Result::kOk;
}

Result Device::clear(uint32_t flags, uint32_t color, float z, uint32_t /*stencil*/) {
  // With two threads the clear is queued like a draw: the worker clears in the background,
  // before the draws queued after it, while this thread goes on. The frame shown by the last
  // present is shown first.
  if (!worker_ || present_pending_) flushDraws();
  // A depth clear without a bound depth buffer fails, and then nothing is cleared, not even the
  // colour.
  if ((flags & kClearZBuffer) && !target_depth_) return Result::kInvalidCall;
  if (!worker_) {
    // One thread: all rows are cleared at once.
    ClearRows(flags, color, z, target_, target_depth_, 0, target_->height());
    return Result::kOk;
  }
  TimelineStamp stamp(TimelinePhase::kCapture);
  // One reserved primitive: setUpCopied turns a clear into a single primitive over the whole
  // target.
  QueuedDraw& draw = queueDraw(1);
  // Only these two bits are kept; a clear with neither queues a draw that sets up no primitive.
  draw.clear_flags = flags & (kClearTarget | kClearZBuffer);
  draw.clear_color = color;
  draw.clear_z = z;
  // Recorded with the draw, since the bound depth buffer may change before the worker clears.
  draw.clear_depth = target_depth_;
  // The appended slot keeps an earlier draw's buffers, so they are emptied here.
  draw.vertices.clear();
  draw.indices.clear();
  handOverQueued();
  return Result::kOk;
}

void Device::ClearRows(uint32_t flags, uint32_t color, float z, Surface* target, DepthBuffer* depth, int y0,
                       int y1) {
  // Rows y0 to y1, end exclusive, of the colour target and of the depth buffer.
  if (flags & kClearTarget) target->fillRows(y0, y1, color);
  if (flags & kClearZBuffer) depth->fillRows(y0, y1, z);
}

Result Device::setTransform(TransformKind kind, const Matrix& matrix) {
  switch (kind) {
    case TransformKind::kWorld: world_ = matrix; break;
    case TransformKind::kView: view_ = matrix; break;
    case TransformKind::kProjection: projection_ = matrix; break;
  }
  // Row-vector order: world, then view, then projection, recomputed on each change so draws read
  // only combined_.
  combined_ = Multiply(Multiply(world_, view_), projection_);
  return Result::kOk;
}

Result Device::setRenderState(RenderState state, uint32_t value) {
  uint32_t index = uint32_t(state);
  // States live in fixed tables of 256 render, 16 sampler and 32 stage entries; larger indices are
  // refused when set and read back as 0.
  if (index >= 256) return Result::kInvalidCall;
  render_states_[index] = value;
  return Result::kOk;
}

uint32_t Device::renderState(RenderState state) const {
  uint32_t index = uint32_t(state);
  return index < 256 ? render_states_[index] : 0;
}

Result Device::setSamplerState(int sampler, SamplerState state, uint32_t value) {
  // Only sampler 0 and stage 0 exist.
  if (sampler != 0 || uint32_t(state) >= 16) return Result::kInvalidCall;
  sampler_states_[uint32_t(state)] = value;
  return Result::kOk;
}

uint32_t Device::samplerState(SamplerState state) const {
  return uint32_t(state) < 16 ? sampler_states_[uint32_t(state)] : 0;
}

Result Device::setTextureStageState(int stage, TextureStageState state, uint32_t value) {
  if (stage != 0 || uint32_t(state) >= 32) return Result::kInvalidCall;
  stage_states_[uint32_t(state)] = value;
  return Result::kOk;
}

Result Device::setTexture(int stage, std::shared_ptr<Texture> texture) {
  if (stage != 0) return Result::kInvalidCall;
  texture_ = std::move(texture);
  return Result::kOk;
}

void Device::setSimd(bool on) {
  // SIMD is used only when asked for and available; the level is still recorded as the best
  // available.
  simd_ = on && SimdAvailable();
  simd_level_ = BestSimdLevel();
}

void Device::setSimdLevel(SimdLevel level) {
  simd_ = level != SimdLevel::kScalar && SimdAvailable();
  // A level above what the machine supports is lowered to the best available; kScalar turns SIMD
  // off.
  simd_level_ = std::min(level, BestSimdLevel());
}

void Device::setThreads(int count) {
  // The queue is drained with the current worker before it is created or removed.
  flushDraws();
  // Any count of 2 or more means two threads: this one and one worker.
  threads_ = count >= 2 ? 2 : 1;
  if (threads_ == 2 && !worker_) {
    // The worker runs drawHandedOver on its thread; the hold flag tells it when to return.
    worker_ = std::make_unique<RowWorker>([this](const std::atomic<bool>& hold) { drawHandedOver(hold); });
  }
  if (threads_ == 1) worker_.reset();
}

Result Device::createTexture(int width, int height, Format format, Usage usage, Pool pool,
                             std::shared_ptr<Texture>& out) {
  out.reset();
  if (!UsableSize(width, height) || !IsColorFormat(format)) return Result::kInvalidCall;
  // Render targets exist only in the two 32-bit formats.
  if (usage == Usage::kRenderTarget && format != Format::kA8R8G8B8 && format != Format::kX8R8G8B8) {
    return Result::kNotAvailable;
  }
  out = std::make_shared<Texture>(width, height, format, usage, pool);
  // Writing into a texture that queued draws still read waits for them.
  out->setBeforeLock([self = std::weak_ptr<Device*>(self_)] {
    if (auto device = self.lock(); device && *device) (*device)->flushDraws();
  });
  return Result::kOk;
}

Result Device::createRenderToSurface(int width, int height, Format format, bool depth,
                                     std::unique_ptr<RenderToSurface>& out) {
  out.reset();
  if (!UsableSize(width, height)) return Result::kInvalidCall;
  out.reset(new RenderToSurface(*this, width, height, format, depth));
  return Result::kOk;
}

Result Device::readBackBuffer(const Rect& r, std::vector<uint32_t>& argb) {
  flushDraws();
  const Surface& bb = *back_buffer_;
  // The rectangle is half-open, non-empty and inside the buffer: left 0, top 0, right 2, bottom 3
  // give 2 × 3 = 6 values, row by row.
  if (r.left < 0 || r.top < 0 || r.right > bb.width() || r.bottom > bb.height() || r.left >= r.right ||
      r.top >= r.bottom) {
    return Result::kInvalidCall;
  }
  argb.resize(size_t(r.right - r.left) * size_t(r.bottom - r.top));
  size_t i = 0;
  for (int y = r.top; y < r.bottom; ++y) {
    for (int x = r.left; x < r.right; ++x) argb[i++] = bb.pixel(x, y);
  }
  return Result::kOk;
}

Result Device::present() {
  TimelineFrame();
  // An injected loss is taken once and stays on this device until reset().
  if (g_lose_at_present.exchange(false)) lost_ = true;
  // With two threads the frame is shown as soon as the worker has drawn it, and the caller goes
  // on meanwhile (the next frame's scripts). Whatever touches the back buffer next (a draw, a
  // clear, a read-back, a reset) waits for it and shows it first.
  if (!lost_ && sink_ && worker_ && !queue_.empty() && target_ == back_buffer_.get()) {
    present_pending_ = true;
    return Result::kOk;
  }
  flushDraws();
  // A lost device still draws its queue but shows nothing.
  if (lost_) return Result::kDeviceLost;
  showBackBuffer();
  return Result::kOk;
}

void Device::showBackBuffer() {
  if (!sink_) return;
  const Surface& bb = *back_buffer_;
  // R5G6B5 rows are expanded through pixel() into 32-bit values with a pitch of width × 4 bytes;
  // the other back buffer formats go straight from the surface.
  if (bb.format() == Format::kR5G6B5) {
    present_scratch_.resize(size_t(bb.width()) * size_t(bb.height()));
    for (int y = 0; y < bb.height(); ++y) {
      for (int x = 0; x < bb.width(); ++x) present_scratch_[size_t(y) * bb.width() + x] = bb.pixel(x, y);
    }
    sink_(reinterpret_cast<const uint8_t*>(present_scratch_.data()), bb.width(), bb.height(), bb.width() * 4);
  } else {
    sink_(bb.row(0), bb.width(), bb.height(), bb.pitch());
  }
}

DrawContext Device::drawContext() const {
  DrawContext ctx;
  ctx.target = target_;
  // Depth is used only with kZEnable on and a depth buffer bound.
  if (render_states_[uint32_t(RenderState::kZEnable)] && target_depth_) ctx.depth = target_depth_;
  ctx.depth_write = render_states_[uint32_t(RenderState::kZWriteEnable)] != 0;
  ctx.depth_func = render_states_[uint32_t(RenderState::kZFunc)];
  if (texture_) {
    ctx.sampler.surface = &texture_->surface();
    ctx.sampler.address_u = sampler_states_[uint32_t(SamplerState::kAddressU)];
    ctx.sampler.address_v = sampler_states_[uint32_t(SamplerState::kAddressV)];
    ctx.sampler.border = sampler_states_[uint32_t(SamplerState::kBorderColor)];
    // Only the magnification filter chooses point or bilinear sampling; kMinFilter is not read
    // here.
    ctx.sampler.point = sampler_states_[uint32_t(SamplerState::kMagFilter)] != kFilterLinear;
  }
  BlendState& b = ctx.blend;
  b.enabled = render_states_[uint32_t(RenderState::kAlphaBlendEnable)] != 0;
  b.src = render_states_[uint32_t(RenderState::kSrcBlend)];
  b.dest = render_states_[uint32_t(RenderState::kDestBlend)];
  b.op = render_states_[uint32_t(RenderState::kBlendOp)];
  // Only bits within kWriteAll are kept, and the alpha reference keeps its low 8 bits: 0x1FF
  // becomes 0xFF.
  b.write_mask = render_states_[uint32_t(RenderState::kColorWriteEnable)] & kWriteAll;
  b.alpha_test = render_states_[uint32_t(RenderState::kAlphaTestEnable)] != 0;
  b.alpha_func = render_states_[uint32_t(RenderState::kAlphaFunc)];
  b.alpha_ref = render_states_[uint32_t(RenderState::kAlphaRef)] & 255;
  ctx.fast_paths = fast_paths_;
  ctx.simd = simd_;
  ctx.simd_level = simdLevel();
  ctx.fill_fast_path = fill_fast_path_;
  return ctx;
}

Result Device::drawIndexedPrimitiveUP(PrimitiveType type, unsigned min_index, unsigned vertex_count,
                                      unsigned primitive_count, const uint16_t* indices,
                                      const void* vertices, unsigned stride) {
  // Only triangle lists in the Vertex layout are drawn.
  if (type != PrimitiveType::kTriangleList || stride != sizeof(Vertex) || !indices || !vertices) {
    return Result::kInvalidCall;
  }
  if (primitive_count == 0) return Result::kOk;
  TimelineStamp stamp(TimelinePhase::kCapture);
  // Every index is checked before anything is queued, so one bad index rejects the whole call.
  if (!IndicesInRange(indices, size_t(primitive_count) * 3, min_index, vertex_count)) return Result::kInvalidCall;
  // The presented frame is shown before anything new is drawn over it.
  if (present_pending_) flushDraws();
  // Each slice reserves 7 primitives per triangle, the most clipping yields, so one slice must fit
  // the store alone.
  static_assert(size_t(kSliceTriangles) * 7 <= PrimitiveStore::kCapacity);
  const Vertex* corners = static_cast<const Vertex*>(vertices);
  // An even slice size keeps the two triangles of a quad together.
  for (unsigned first = 0; first < primitive_count; first += kSliceTriangles) {
    // Example: 20000 triangles go as slices of 8192, 8192 and 3616.
    const unsigned count = std::min(kSliceTriangles, primitive_count - first);
    QueuedDraw& draw = queueDraw(size_t(count) * 7);
    const uint16_t* slice = indices + size_t(first) * 3;
    if (!worker_) {
      draw.vertices.clear();
      draw.indices.clear();
      // One thread: primitives are built straight from the caller's vertices; the count min_index
      // + vertex_count lets the raw indices address the per-vertex caches.
      buildPrimitives(uint32_t(queue_.size() - 1), corners, int(min_index + vertex_count), slice, count, primitives_);
      continue;
    }
    // Two threads: the worker sets the draw up and draws it while this thread goes on.
    draw.vertices.assign(corners + min_index, corners + min_index + vertex_count);
    draw.indices.resize(size_t(count) * 3);
    for (size_t i = 0; i < draw.indices.size(); ++i) draw.indices[i] = uint16_t(slice[i] - min_index);
    handOverQueued();
  }
  // One thread draws at once.
  if (!worker_) flushDraws();
  return Result::kOk;
}

Device::QueuedDraw& Device::queueDraw(size_t most_primitives) {
  // Reservations assume the worst case of 7 per triangle, so the queue is flushed whenever the
  // total could pass either store's capacity, and the stores never overflow.
  if (primitive_bound_ + most_primitives > PrimitiveStore::kCapacity ||
      queue_.size() + 1 > decltype(queue_)::kCapacity) {
    flushDraws();
  }
  primitive_bound_ += most_primitives;
  QueuedDraw& draw = queue_.append();
  // The draw records every state it needs now, so later state changes do not reach it.
  captureDraw(draw);
  return draw;
}

void Device::handOverQueued() {
  // The release store publishes the fully written draw; the worker reads handed_over_ with acquire
  // before claiming it.
  handed_over_.store(queue_.size(), std::memory_order_release);
  worker_->wakeBackground();
}

void Device::captureDraw(QueuedDraw& draw) const {
  draw.ctx = drawContext();
  draw.texture = texture_;
  draw.combined = combined_;
  // The viewport is always the whole current target.
  draw.viewport = Viewport{0, 0, target_->width(), target_->height()};
  draw.texture_width = texture_ ? texture_->width() : 1;
  draw.texture_height = texture_ ? texture_->height() : 1;
  draw.textured = texture_ != nullptr;
  draw.depth = render_states_[uint32_t(RenderState::kZEnable)] && target_depth_;
  draw.cull = render_states_[uint32_t(RenderState::kCullMode)];
  draw.allow_rectangles = fast_paths_;
  // Zeroed because the reused slot may hold an earlier clear; clear() sets it afterwards.
  draw.clear_flags = 0;
}

void Device::setUpCopied(size_t draw, PrimitiveStore& out) const {
  const QueuedDraw& d = queue_[draw];
  if (d.clear_flags) {
    // A clear is one primitive over the whole target, drawn band by band like the others.
    Primitive p;
    p.draw = uint32_t(draw);
    p.clear = true;
    p.x1 = d.ctx.target->width();
    p.y1 = d.ctx.target->height();
    out.push_back(p);
    return;
  }
  // Copied indices are already rebased, so the copy's size is the vertex count.
  buildPrimitives(uint32_t(draw), d.vertices.data(), int(d.vertices.size()), d.indices.data(),
                  unsigned(d.indices.size() / 3), out);
}

void Device::drawPrimitive(const Primitive& p, RowRange rows) const {
  const QueuedDraw& draw = queue_[p.draw];
  const DrawContext& ctx = draw.ctx;
  if (p.clear) {
    // The clear is limited to the rows of the band being drawn.
    const int y0 = std::max(p.y0, rows.y0), y1 = std::min(p.y1, rows.y1);
    if (y0 < y1) ClearRows(draw.clear_flags, draw.clear_color, draw.clear_z, ctx.target, draw.clear_depth, y0, y1);
  } else if (p.rectangle) {
    DrawRectangle(ctx, p.setup, p.x0, p.x1, p.y0, p.y1, rows);
  } else {
    DrawTriangle(ctx, p.setup, rows);
  }
}

void Device::drawHandedOver(const std::atomic<bool>& hold) {
  // Runs until a flush raises the hold flag; each pass does one step: draw one own primitive, set
  // up one draw, or draw one late primitive.
  while (!hold.load()) {
    // Only this thread writes drawn_ while it runs, so a relaxed load sees its own last store.
    const size_t i = drawn_.load(std::memory_order_relaxed);
    const size_t early = primitives_.size();
    // Own primitives are drawn in set-up order; drawn_ is published with release so the flush
    // knows where drawing stopped.
    if (i < early) {
      drawPrimitive(primitives_[i], RowRange{0, kMaxSurfaceSize});
      drawn_.store(i + 1, std::memory_order_release);
      continue;
    }
    size_t draw = next_set_up_.load();
    if (draw < handed_over_.load(std::memory_order_acquire)) {
      // Fails when the caller's thread took the draws left (a flush).
      if (next_set_up_.compare_exchange_strong(draw, draw + 1)) setUpCopied(draw, primitives_);
      continue;
    }
    // At a flush the caller's thread sets up the draws left, in order after this thread's
    // own, and hands their primitives over as it goes: they are drawn on from here, in order.
    // Outside a flush, nothing more handed over yet: the next hand-over wakes this thread.
    if (!late_set_up_.load() || i - early >= late_handed_over_.load(std::memory_order_acquire)) return;
    // Late primitives come only after every own one, so i - early indexes late_primitives_.
    drawPrimitive(late_primitives_[i - early], RowRange{0, kMaxSurfaceSize});
    drawn_.store(i + 1, std::memory_order_release);
    // Counts late primitives drawn, which the flush reads to wait or to know where to resume.
    late_drawn_.store(i + 1 - early);
  }
}

void Device::flushDraws() {
  if (queue_.empty()) return;
  TimelineStamp flush_stamp(TimelinePhase::kFlush);
  // Bands of kBandRows rows, the last possibly short: with 16-row bands a 100-row target has 7.
  const int bands = (target_->height() + kBandRows - 1) / kBandRows;
  // Each primitive goes into every band its rows y0 to y1 (end exclusive) touch, so each band list
  // holds indices in increasing, that is queue, order.
  auto sort_into = [&](std::vector<std::vector<uint32_t>>& lists, auto&& primitive, size_t from, size_t to) {
    if (lists.size() < size_t(bands)) lists.resize(size_t(bands));
    for (int b = 0; b < bands; ++b) lists[size_t(b)].clear();
    for (size_t i = from; i < to; ++i) {
      const Primitive& p = primitive(i);
      for (int b = p.y0 / kBandRows; b <= (p.y1 - 1) / kBandRows; ++b) lists[size_t(b)].push_back(uint32_t(i));
    }
  };
  // Work is estimated as the sum of bounding-box areas.
  auto pixels_of = [](auto&& primitive, size_t from, size_t to) {
    int64_t pixels = 0;
    for (size_t i = from; i < to; ++i) {
      const Primitive& p = primitive(i);
      pixels += int64_t(p.x1 - p.x0) * (p.y1 - p.y0);
    }
    return pixels;
  };
  auto late = [&](size_t j) -> const Primitive& { return late_primitives_[j]; };
  size_t first = 0;
  bool late_sorted = false;
  if (worker_) {
    {
      TimelineStamp late_stamp(TimelinePhase::kLateSetUp);
      // The draws the worker has not claimed are set up here while it goes on drawing the ones
      // it has; then what it has not drawn is shared out.
      late_drawn_.store(0);
      late_set_up_.store(true);
      // exchange claims every draw the worker has not taken in one step; its compare_exchange on
      // next_set_up_ then fails.
      for (size_t draw = next_set_up_.exchange(queue_.size()); draw < queue_.size(); ++draw) {
        const size_t before = late_primitives_.size();
        setUpCopied(draw, late_primitives_);
        // A draw that yields no primitives (all culled, clipped or rejected, or a clear of neither
        // buffer) is not handed over.
        if (late_primitives_.size() == before) continue;
        late_handed_over_.store(late_primitives_.size(), std::memory_order_release);
        worker_->wakeBackground();
        // The last draw is left to the worker while this thread sorts (below).
        while (flush_waits_for_worker_ && draw + 1 < queue_.size() && late_drawn_.load() < late_primitives_.size()) {
          std::this_thread::yield();
        }
      }
    }
    // The late primitives the worker has not drawn yet are sorted into bands while it goes on
    // drawing them in order, so that it is not held (and idle) for the sort; the ones it draws
    // meanwhile are skipped in the split.
    const size_t late_from = late_drawn_.load();
    // Sorting here pays only when the late work is large enough to be split below.
    if (pixels_of(late, late_from, late_primitives_.size()) >= kSplitPixels) {
      TimelineStamp sort_stamp(TimelinePhase::kBandSort);
      sort_into(band_lists_, late, late_from, late_primitives_.size());
      late_sorted = true;
    }
    if (flush_waits_for_worker_) {
      while (late_drawn_.load() < late_primitives_.size()) std::this_thread::yield();
    }
    worker_->holdBackground();
    // drawn_ now counts the primitives drawn, own then late; drawing resumes from there.
    first = drawn_.load(std::memory_order_acquire);
  }
  // The worker's primitives come first: the draws it set up precede the late ones.
  const size_t early = primitives_.size();
  const size_t late_count = late_primitives_.size();
  // Example: 10 own primitives and drawn_ at 13 give early_first 10 and late_first 3.
  const size_t late_first = first > early ? first - early : 0;
  auto own = [&](size_t i) -> const Primitive& { return primitives_[i]; };
  const size_t early_first = std::min(first, early);
  // Once late lists are sorted the split is always taken; otherwise small remainders, or no
  // worker, are drawn here in order over all rows.
  if (!late_sorted &&
      (!worker_ || pixels_of(own, early_first, early) + pixels_of(late, late_first, late_count) < kSplitPixels)) {
    for (size_t i = early_first; i < early; ++i) drawPrimitive(primitives_[i], RowRange{0, kMaxSurfaceSize});
    for (size_t j = late_first; j < late_count; ++j) drawPrimitive(late_primitives_[j], RowRange{0, kMaxSurfaceSize});
  } else {
    // The two threads take bands of rows from both ends; in each band the worker's own
    // primitives not drawn yet, then the late ones not drawn yet, in order.
    {
      TimelineStamp sort_stamp(TimelinePhase::kBandSort);
      sort_into(early_band_lists_, own, early_first, early);
      if (!late_sorted) sort_into(band_lists_, late, late_first, late_count);
    }
    BandClaims claims(bands);
    // Bands touch disjoint rows, so the threads never write the same pixel, and within a band the
    // order matches the queue.
    worker_->runSplit([&](int thread) {
      claims.take(thread, [&](int b) {
        RowRange rows{b * kBandRows, (b + 1) * kBandRows};
        for (uint32_t i : early_band_lists_[size_t(b)]) drawPrimitive(primitives_[i], rows);
        for (uint32_t j : band_lists_[size_t(b)]) {
          // Late lists sorted early start at late_from; this test skips what the worker drew after
          // that.
          if (j >= late_first) drawPrimitive(late_primitives_[j], rows);
        }
      });
    });
  }
  // The store's clear leaves elements as they are, so textures are released here explicitly.
  for (size_t i = 0; i < queue_.size(); ++i) queue_[i].texture.reset();
  primitives_.clear();
  late_primitives_.clear();
  queue_.clear();
  // Counters go back to zero for the next batch of draws.
  primitive_bound_ = 0;
  handed_over_.store(0);
  next_set_up_.store(0);
  drawn_.store(0);
  late_set_up_.store(false);
  late_handed_over_.store(0);
  if (worker_) worker_->releaseBackground();
  // A deferred present is shown now that its draws are finished.
  if (present_pending_) {
    present_pending_ = false;
    showBackBuffer();
  }
}

void Device::buildPrimitives(uint32_t draw_index, const Vertex* corners, int count, const uint16_t* indices,
                             unsigned primitive_count, PrimitiveStore& out) const {
  const QueuedDraw& draw = queue_[draw_index];
  const Viewport viewport = draw.viewport;
  const Matrix& combined = draw.combined;
  // The guard band shrinks as the viewport grows, keeping clipped vertices within about 16384
  // pixels of the centre on the longer axis: 640 wide gives 51.2.
  float guard = 32768.0f / float(std::max(viewport.width, viewport.height));
  const int tex_w = draw.texture_width, tex_h = draw.texture_height;
  const bool textured = draw.textured, depth = draw.depth, allow_rectangles = draw.allow_rectangles;
  const uint32_t cull = draw.cull;

  // Scratch kept between draws.
  static thread_local std::vector<ClipVertex> clip;
  static thread_local std::vector<char> inside, done;
  clip.resize(size_t(count));
  // Each vertex is transformed and tested at most once per call, on first use.
  inside.assign(size_t(count), 0);
  done.assign(size_t(count), 0);
  auto clip_vertex = [&](int i) -> const ClipVertex& {
    if (!done[i]) {
      clip[i] = Transform(corners[i], combined);
      inside[i] = Inside(clip[i], guard);
      done[i] = 1;
    }
    return clip[i];
  };
  auto is_inside = [&](int i) {
    clip_vertex(i);
    return inside[i] != 0;
  };
  auto project = [&](const ClipVertex& c, ScreenVertex& s) {
    // Screen position in 1/256 pixel: a 640-wide viewport at x 0 maps x/w = 0.5 to 480 px, stored
    // as 122880; y is flipped so +1 is the top.
    double rhw = 1.0 / double(c.w);
    double sx = (double(c.x) * rhw + 1.0) * (viewport.width * 0.5) + viewport.x;
    double sy = (1.0 - double(c.y) * rhw) * (viewport.height * 0.5) + viewport.y;
    s.x = RoundHalfAway(sx * 256.0);
    s.y = RoundHalfAway(sy * 256.0);
    s.z = float(double(c.z) * rhw);
    s.rhw = rhw;
    // Texture coordinates become texels less half a texel: u 0.5 on a 64-wide texture gives 31.5.
    s.tu = double(c.u) * tex_w - 0.5;
    s.tv = double(c.v) * tex_h - 0.5;
    s.color = c.exact_color ? c.color
                            : PackArgb(RoundChannel(c.c[0]), RoundChannel(c.c[1]), RoundChannel(c.c[2]),
                                       RoundChannel(c.c[3]));
  };
  auto culled = [&](const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
    int64_t area = TwiceArea(a, b, c);  // positive: clockwise on screen
    return (cull == kCullClockwise && area > 0) || (cull == kCullCounterClockwise && area < 0);
  };
  auto emit = [&](const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
    if (culled(a, b, c)) return;
    Primitive p;
    p.draw = draw_index;
    // Triangles SetupTriangle rejects are dropped; otherwise the setup's bounds become the
    // primitive's box for band sorting.
    if (SetupTriangle(a, b, c, viewport, textured, depth, p.setup)) {
      p.x0 = p.setup.min_x, p.x1 = p.setup.max_x, p.y0 = p.setup.min_y, p.y1 = p.setup.max_y;
      out.push_back(p);
    }
  };

  for (unsigned t = 0; t < primitive_count; ++t) {
    const uint16_t* tri = indices + t * 3;
    const ClipVertex& c0 = clip_vertex(tri[0]);
    const ClipVertex& c1 = clip_vertex(tri[1]);
    const ClipVertex& c2 = clip_vertex(tri[2]);
    // All three corners inside: no clipping needed.
    if (inside[tri[0]] && inside[tri[1]] && inside[tri[2]]) {
      ScreenVertex s[4];
      project(c0, s[0]);
      project(c1, s[1]);
      project(c2, s[2]);
      // A quad (a, b, c), (a, c, d) that is an axis-aligned rectangle with one set of
      // attributes is drawn as one rectangle: the fill rule gives its two triangles exactly
      // the rectangle's pixels.
      if (allow_rectangles && t + 1 < primitive_count && tri[3] == tri[0] && tri[4] == tri[2] &&
          is_inside(tri[5])) {
        project(clip[tri[5]], s[3]);
        // Edges a-b and c-d horizontal with b-c and d-a vertical, or the reverse.
        bool horizontal_first = s[0].y == s[1].y && s[1].x == s[2].x && s[2].y == s[3].y && s[3].x == s[0].x;
        bool vertical_first = s[0].x == s[1].x && s[1].y == s[2].y && s[2].x == s[3].x && s[3].y == s[0].y;
        if ((horizontal_first || vertical_first) && !culled(s[0], s[1], s[2]) && !culled(s[0], s[2], s[3])) {
          Primitive p;
          p.draw = draw_index;
          // If the attributes don't allow one rectangle, both triangles go the ordinary way.
          if (SetupRectangleAttributes(s[0], s[1], s[2], s[3], textured, depth, p.setup)) {
            int64_t left = std::min(s[0].x, s[2].x), right = std::max(s[0].x, s[2].x);
            int64_t top = std::min(s[0].y, s[2].y), bottom = std::max(s[0].y, s[2].y);
            p.rectangle = true;
            // Pixel bounds by CeilDiv256, clamped to the viewport: left 2600 and right 5120 give
            // columns 11 to 19.
            p.x0 = int(std::max<int64_t>(CeilDiv256(left), viewport.x));
            p.x1 = int(std::min<int64_t>(CeilDiv256(right), viewport.x + viewport.width));
            p.y0 = int(std::max<int64_t>(CeilDiv256(top), viewport.y));
            p.y1 = int(std::min<int64_t>(CeilDiv256(bottom), viewport.y + viewport.height));
            if (p.x0 < p.x1 && p.y0 < p.y1) out.push_back(p);
            // The second triangle is consumed even when the rectangle covers no pixel.
            ++t;
            continue;
          }
        }
      }
      emit(s[0], s[1], s[2]);
      continue;
    }
    // A clipped triangle becomes a convex polygon of up to 9 vertices, fanned from its first
    // vertex into n - 2 triangles, at most the 7 reserved.
    ClipVertex poly[3 + kPlaneCount] = {c0, c1, c2};
    int n = ClipPolygon(poly, 3, guard);
    // Fewer than three vertices means nothing is left inside.
    if (n < 3) continue;
    ScreenVertex s[3 + kPlaneCount];
    for (int i = 0; i < n; ++i) project(poly[i], s[i]);
    for (int i = 1; i + 1 < n; ++i) emit(s[0], s[i], s[i + 1]);
  }
}

}  // namespace quib::cpu
