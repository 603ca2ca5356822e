// State of the renderer core that only its own modules touch: the back end, the immediate
// buffer and the batch layers.
#pragma once

#include <memory>
#include <vector>

#include "render/render.h"
#include "render/render_backend.h"
#include "render/texture.h"

namespace quib {

// The ARGB word as R, G, B, A bytes in memory.
inline uint32_t SwapRedAndBlue(uint32_t argb) {
  return (argb & 0xff00ff00u) | ((argb >> 16) & 0xffu) | ((argb & 0xffu) << 16);
}

// What the back end needs changed in a vertex: the view shift, depth as distance from the eye,
// the D3D9 half-texel offset of the bound texture and, for OpenGL, the colour's byte order.
struct VertexPreparation {
  float shift_x = 0.0f;
  float shift_y = 0.0f;
  float du = 0.0f;
  float dv = 0.0f;
  bool opengl = false;

  VertexPreparation() = default;
  // For the texture bound now (its half texel only when half_texel is set).
  explicit VertexPreparation(bool half_texel);
  // For texture, bound when its quads are drawn (always its half texel).
  static VertexPreparation ForTexture(const Texture* texture);

  void apply(RenderVertex& vertex) const {
    vertex.x += shift_x;
    vertex.y += shift_y;
    vertex.z = kEyeDistance - vertex.z;
    vertex.u += du;
    vertex.v += dv;
    if (opengl) vertex.color = SwapRedAndBlue(vertex.color);
  }
};

// Quads of one texture and address mode, kept prepared for the back end: a quad is prepared as
// it is queued, with the view shift of that moment, and the batch goes to the back end as it
// stands.
struct BatchLayer {
  std::unique_ptr<RenderVertex[]> vertices;  // kBatchVertexCount
  std::unique_ptr<uint16_t[]> indices;       // kBatchIndexCount
  int vertex_count = 0;
  int index_count = 0;
  const Texture* texture = nullptr;
  NativeHandle handle = 0;
  int address_mode = kAddressClamp;
  VertexPreparation preparation;  // of the batch's texture; the shift is read per quad
};

struct RendererCore {
  std::unique_ptr<RenderBackend> backend;
  bool initialized = false;  // the back end's init succeeded and no CloseRenderer since

  std::unique_ptr<RenderVertex[]> immediate;  // kImmediateVertexCount, null when missing
  int pending_count = 0;  // vertices at the start of the immediate buffer not yet prepared
  int drawable_count = 0;  // vertices prepared for the next DrawImmediate

  std::vector<BatchLayer> layers;  // empty until AllocateBatchLayers
  int current_layer = 0;

  const Texture* target_texture = nullptr;  // drawn into while render_target_active

  Matrix4 projection;
  int screenshot_counter = 0;
};

RendererCore& Core();
// The back end when it is initialised, else null: every device call goes through this.
RenderBackend* ActiveBackend();

// Converts the pending vertices for the back end (shift, depth, colour order and, with
// half_texel on the D3D9 back end, the half-texel offset of the bound texture).
void PreparePendingVertices(bool half_texel);

// A batch layer's prepared quads drawn at once, as they stand. The indices must point inside
// the vertices (the quad pattern that AllocateBatchLayers writes once).
void DrawBatch(const RenderVertex* vertices, int vertex_count, const uint16_t* indices,
               int index_count, const Texture* texture, int address_mode);

namespace render_detail {
// The layer the last quad went into, null after the layers or the current layer changed.
extern BatchLayer* g_quad_layer;
// BatchLayerForQuad when the quad does not simply join g_quad_layer's batch.
BatchLayer* StartBatchLayerForQuad(const Texture* texture, int address_mode);
}  // namespace render_detail

// The batch layer that takes the next quad of texture and address mode, with room for it: the
// layer's batch is drawn first when the quad cannot join it. Counts the quad. Null when there
// are no batch layers (the quad is then drawn on its own).
inline BatchLayer* BatchLayerForQuad(const Texture* texture, int address_mode) {
  BatchLayer* layer = render_detail::g_quad_layer;
  const NativeHandle handle = texture ? texture->native_handle : 0;
  if (layer && layer->vertex_count > 0 && handle == layer->handle &&
      address_mode == layer->address_mode && layer->index_count + 6 <= kBatchIndexCount &&
      layer->vertex_count + 4 <= kBatchVertexCount) {
    TheRenderer().quads_submitted += 1;
    layer->texture = texture;
    return layer;
  }
  return render_detail::StartBatchLayerForQuad(texture, address_mode);
}

// Writes a quad into the batch of the layer BatchLayerForQuad gave for it, prepared with the
// view shift of this moment.
[[gnu::always_inline]] inline void WritePreparedQuad(BatchLayer& layer,
                                                     const RenderVertex quad[4]) {
  VertexPreparation preparation = layer.preparation;
  const RendererState& r = TheRenderer();
  preparation.shift_x = r.shift_x;
  preparation.shift_y = r.shift_y;
  RenderVertex* out = layer.vertices.get() + layer.vertex_count;
  for (int i = 0; i < 4; ++i) {
    out[i] = quad[i];
    preparation.apply(out[i]);
  }
  layer.vertex_count += 4;
  layer.index_count += 6;
}

// Queues a quad: written prepared into its batch, or drawn at once without batch layers.
[[gnu::always_inline]] inline void QueueQuad(const RenderVertex quad[4], const Texture* texture,
                                             int address_mode) {
  BatchLayer* layer = BatchLayerForQuad(texture, address_mode);
  if (!layer) {
    DrawIndexed(quad, 4, kQuadIndices, 6, texture, address_mode);
    return;
  }
  WritePreparedQuad(*layer, quad);
}

// True when a queued batch draws with texture.
bool BatchesUse(const Texture* texture);
// Called before a texture's device side goes away: queued quads that use it are drawn first
// and the binding forgets it.
void ForgetTextureInRenderer(const Texture* texture);

// The texture module's share of InitRenderer: device sides of listed textures that have none
// (loaded before the device existed, or released for a display change) are made.
void CreateMissingDeviceTextures();

}  // namespace quib
