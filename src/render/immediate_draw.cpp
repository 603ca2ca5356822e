// The immediate buffer: vertices converted for the back end once, right before they are
// drawn, and the draw, bind and texture-update operations built on it.
#include <algorithm>
#include <cstring>

#include "diag/log.h"
#include "render/render.h"
#include "render/render_internal.h"
#include "render/texture.h"

namespace quib {
namespace {

// Stops at the first index that names a vertex at or past vertex_count. For example, with
// vertex_count 4 the list {0, 1, 2, 2, 3, 4} fails on its last entry. An empty list passes, and a
// vertex_count of 0 rejects any index at all. Indices are unsigned, so no lower bound is needed.
bool IndicesFit(const uint16_t* indices, int index_count, int vertex_count) {
  for (int i = 0; i < index_count; ++i) {
    if (indices[i] >= vertex_count) return false;
  }
  return true;
}

}  // namespace

// The old buffer is freed and both counts are zeroed before the new allocation. If the nothrow new
// then fails, core.immediate stays null and no count refers to vertices that are gone. Every other
// function here checks core.immediate before it touches the buffer.
bool CreateVertexBuffer() {
  RendererCore& core = Core();
  core.immediate.reset();
  core.pending_count = 0;
  core.drawable_count = 0;
  core.immediate.reset(new (std::nothrow) RenderVertex[kImmediateVertexCount]);
  if (!core.immediate) {
    QUIB_WARNING("CreateVertexBuffer ERROR: Could not create vertex buffer!");
    return false;
  }
  return true;
}

// Takes its shift from the renderer state. The half-texel offset is set only when the back end is
// not OpenGL, half_texel is asked for and the bound texture has positive sizes. For a 256x128
// texture that gives du = 0.5 / 256 = 0.001953125 and dv = 0.5 / 128 = 0.00390625. Otherwise du
// and dv are left untouched here.
VertexPreparation::VertexPreparation(bool half_texel) {
  const RendererState& r = TheRenderer();
  RenderBackend* backend = TheRenderBackend();
  opengl = backend && backend->kind() == BackendKind::kOpenGL;
  shift_x = r.shift_x;
  shift_y = r.shift_y;
  if (!opengl && half_texel && r.bound_texture && r.bound_texture->texture_width > 0 &&
      r.bound_texture->texture_height > 0) {
    du = 0.5f / r.bound_texture->texture_width;
    dv = 0.5f / r.bound_texture->texture_height;
  }
}

// Works like the constructor, but reads the sizes of the given texture instead of the bound one,
// and it has no half_texel switch. Any non-OpenGL back end with a sized texture gets the offset.
VertexPreparation VertexPreparation::ForTexture(const Texture* texture) {
  VertexPreparation preparation;
  const RendererState& r = TheRenderer();
  RenderBackend* backend = TheRenderBackend();
  preparation.opengl = backend && backend->kind() == BackendKind::kOpenGL;
  preparation.shift_x = r.shift_x;
  preparation.shift_y = r.shift_y;
  if (!preparation.opengl && texture && texture->texture_width > 0 &&
      texture->texture_height > 0) {
    preparation.du = 0.5f / texture->texture_width;
    preparation.dv = 0.5f / texture->texture_height;
  }
  return preparation;
}

namespace {

// The prepared vertices drawn with indices, and counted.
void DrawPrepared(RenderBackend& backend, const RenderVertex* vertices, int vertex_count,
                  const uint16_t* indices, int index_count) {
  // The counters grow even when the back end declines the draw. Triangles are counted by integer
  // division, so 6 indices count 2 and 7 count 2.
  backend.drawIndexed(vertices, vertex_count, indices, index_count);
  RendererState& r = TheRenderer();
  r.draw_calls += 1;
  r.drawn_triangles += index_count / 3;
}

}  // namespace

// Converts the pending vertices in place, exactly once. Moving the count from pending to drawable
// means a later call finds nothing pending and cannot apply the shift or offset twice. When
// nothing is pending, drawable_count is kept, so the last prepared vertices can be drawn again.
void PreparePendingVertices(bool half_texel) {
  RendererCore& core = Core();
  if (core.pending_count == 0 || !core.immediate) return;
  const VertexPreparation preparation(half_texel);
  RenderVertex* vertex = core.immediate.get();
  for (int i = 0; i < core.pending_count; ++i) preparation.apply(vertex[i]);
  core.drawable_count = core.pending_count;
  core.pending_count = 0;
}

// Any vertices still pending are converted first. drawable_count is then zeroed, so DrawImmediate
// cannot draw them until the caller's new vertices are prepared. The caller writes vertex_count
// vertices into the returned buffer; a count of 0 is accepted.
RenderVertex* BeginImmediateVertices(int vertex_count) {
  RendererCore& core = Core();
  PreparePendingVertices(false);
  // A null result means there is no buffer or the count lies outside 0..kImmediateVertexCount.
  // Only the second case is logged.
  if (!core.immediate || vertex_count < 0 || vertex_count > kImmediateVertexCount) {
    if (core.immediate) {
      LogPrintf("BeginImmediateVertices: %d vertices do not fit the buffer of %d", vertex_count,
                kImmediateVertexCount);
    }
    return nullptr;
  }
  core.pending_count = vertex_count;
  core.drawable_count = 0;
  return core.immediate.get();
}

// The comparison uses native handles, not Texture pointers. A different Texture with the same
// handle is therefore skipped and bound_texture keeps the earlier object. A null texture binds
// handle 0. The state is recorded even when no back end is active.
void BindTexture(const Texture* texture) {
  RendererState& r = TheRenderer();
  const NativeHandle handle = texture ? texture->native_handle : 0;
  if (static_cast<intptr_t>(handle) == r.bound_handle) return;
  r.bound_texture = texture;
  r.bound_handle = static_cast<intptr_t>(handle);
  if (RenderBackend* backend = ActiveBackend()) backend->bindTexture(handle);
}

// The pending vertices are prepared with the half-texel offset of the texture bound now, so
// BindTexture has to come before this call. Indices are checked against drawable_count: with 4
// prepared vertices, an index of 4 draws nothing.
void DrawImmediate(int index_count, const uint16_t* indices) {
  RendererCore& core = Core();
  PreparePendingVertices(true);
  RenderBackend* backend = ActiveBackend();
  if (!backend || !core.immediate || index_count <= 0 || !indices) return;
  if (!IndicesFit(indices, index_count, core.drawable_count)) {
    LogPrintf("DrawImmediate: an index points past the %d vertices; nothing drawn",
              core.drawable_count);
    return;
  }
  DrawPrepared(*backend, core.immediate.get(), core.drawable_count, indices, index_count);
}

// Every check runs before the immediate buffer is touched, so a refused call leaves the pending
// vertices as they were.
void DrawIndexed(const RenderVertex* vertices, int vertex_count, const uint16_t* indices,
                 int index_count, const Texture* texture, int address_mode,
                 std::string_view sprite) {
  if (!vertices || !indices || vertex_count <= 0 || index_count <= 0) return;
  if (vertex_count > kImmediateVertexCount) {
    LogPrintf("DrawIndexed: %d vertices do not fit the buffer of %d; nothing drawn", vertex_count,
              kImmediateVertexCount);
    return;
  }
  if (!IndicesFit(indices, index_count, vertex_count)) {
    LogPrintf("DrawIndexed: an index points past the %d vertices; nothing drawn", vertex_count);
    return;
  }
  // A sprite maps each vertex's 0..1 coordinate into its rectangle: u' = u0 + u * (u1 - u0). With
  // u0 = 0.25 and u1 = 0.5, u = 0 gives 0.25 and u = 1 gives 0.5. Without a texture or a sprite
  // name the mapping leaves u and v unchanged.
  float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
  if (texture && !sprite.empty()) {
    const SpriteRect rect = GetSpriteRect(texture, sprite);
    u0 = rect.u0;
    v0 = rect.v0;
    u1 = rect.u1;
    v1 = rect.v1;
  }
  RendererCore& core = Core();
  PreparePendingVertices(false);
  if (!core.immediate) return;
  RenderVertex* out = core.immediate.get();
  for (int i = 0; i < vertex_count; ++i) {
    out[i] = vertices[i];
    out[i].u = u0 + vertices[i].u * (u1 - u0);
    out[i].v = v0 + vertices[i].v * (v1 - v0);
  }
  // The copied vertices become pending, not drawable. DrawImmediate then prepares them once, after
  // BindTexture, with this texture's half-texel offset.
  core.pending_count = vertex_count;
  core.drawable_count = 0;
  // Binding comes before DrawImmediate because the half-texel offset reads the size of the bound
  // texture.
  BindTexture(texture);
  if (RenderBackend* backend = ActiveBackend()) backend->setAddressMode(address_mode);
  DrawImmediate(index_count, indices);
}

void DrawBatch(const RenderVertex* vertices, int vertex_count, const uint16_t* indices,
               int index_count, const Texture* texture, int address_mode) {
  // The batch's vertices were prepared as they were queued; the immediate buffer is not
  // involved, so vertices written there and not yet drawn stay as they are.
  if (!Core().immediate || vertex_count <= 0 || vertex_count > kImmediateVertexCount) return;
  // The texture is recorded as bound even when no back end is active, which keeps the core's
  // binding state in step.
  BindTexture(texture);
  RenderBackend* backend = ActiveBackend();
  if (!backend) return;
  backend->setAddressMode(address_mode);
  DrawPrepared(*backend, vertices, vertex_count, indices, index_count);
}

// The rectangle test is written as width > texture_width - x, so x + width is never computed. On a
// 64-wide texture, x = 60 with width 8 gives 8 > 4, and nothing is updated. Format values outside
// 0..2 are refused in the same way.
void UpdateTextureRegion(const Texture* texture, const uint8_t* pixels, int x, int y, int width,
                         int height, RegionFormat format) {
  if (!texture || !pixels) return;
  const int format_value = static_cast<int>(format);
  if (format_value < 0 || format_value > 2 || width <= 0 || height <= 0 || x < 0 || y < 0 ||
      width > texture->texture_width - x || height > texture->texture_height - y) {
    LogPrintf("UpdateTextureRegion: rectangle (%d, %d, %d, %d) format %d does not fit the %dx%d "
              "texture; nothing updated",
              x, y, width, height, format_value, texture->texture_width, texture->texture_height);
    return;
  }
  // Quads already queued with this texture show what it held when they were queued.
  if (BatchesUse(texture)) FlushBatches(kAllBatchLayers);
  BindTexture(texture);
  RenderBackend* backend = ActiveBackend();
  // A texture with native handle 0 has nothing on the device to update. It is still bound, which
  // only records handle 0.
  if (backend && texture->native_handle != 0) {
    backend->updateTexture(texture->native_handle, pixels, x, y, width, height, format);
  }
}

}  // namespace quib
