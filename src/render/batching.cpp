// Sprite quads queued per layer and merged into one draw call while consecutive quads share
// texture and address mode.
#include <algorithm>
#include <new>

#include "diag/log.h"
#include "render/render.h"
#include "render/render_internal.h"
#include "render/texture.h"

namespace quib {

void AllocateBatchLayers(int count) {
  RendererCore& core = Core();
  render_detail::g_quad_layer = nullptr;
  ReleaseBatchLayers();
  count = std::clamp(count, 1, kBatchLayerLimit);
  // Only one layer is ever used; the count is accepted for the callers that name it.
  (void)count;
  BatchLayer layer;
  layer.vertices.reset(new RenderVertex[kBatchVertexCount]);
  layer.indices.reset(new uint16_t[kBatchIndexCount]);
  // Every quad is two triangles of the same pattern: the indices are written once.
  for (int i = 0; i < kBatchIndexCount; ++i) {
    layer.indices[static_cast<size_t>(i)] =
        static_cast<uint16_t>(i / 6 * 4 + kQuadIndices[i % 6]);
  }
  core.layers.push_back(std::move(layer));
  core.current_layer = 0;
}

void ReleaseBatchLayers() {
  RendererCore& core = Core();
  render_detail::g_quad_layer = nullptr;
  core.layers.clear();
  core.current_layer = 0;
}

int BatchLayerCount() { return static_cast<int>(Core().layers.size()); }

void SetBatchLayer(int index) {
  RendererCore& core = Core();
  const int last = static_cast<int>(core.layers.size()) - 1;
  core.current_layer = std::clamp(index, 0, std::max(last, 0));
  render_detail::g_quad_layer = nullptr;
}

void FlushBatches(int highest) {
  RendererCore& core = Core();
  highest = std::min(highest, static_cast<int>(core.layers.size()) - 1);
  for (int i = 0; i <= highest; ++i) {
    BatchLayer& layer = core.layers[static_cast<size_t>(i)];
    if (layer.vertex_count == 0) continue;
    const int vertex_count = layer.vertex_count;
    const int index_count = layer.index_count;
    // Empty the layer first: nothing below may queue into it again.
    layer.vertex_count = 0;
    layer.index_count = 0;
    DrawBatch(layer.vertices.get(), vertex_count, layer.indices.get(), index_count,
              layer.texture, layer.address_mode);
  }
}

namespace render_detail {

BatchLayer* g_quad_layer = nullptr;

BatchLayer* StartBatchLayerForQuad(const Texture* texture, int address_mode) {
  RendererCore& core = Core();
  TheRenderer().quads_submitted += 1;
  if (core.layers.empty()) return nullptr;
  const int layer_index =
      std::clamp(core.current_layer, 0, static_cast<int>(core.layers.size()) - 1);
  BatchLayer& layer = core.layers[static_cast<size_t>(layer_index)];
  const NativeHandle handle = texture ? texture->native_handle : 0;
  if (layer.vertex_count > 0 &&
      (handle != layer.handle || address_mode != layer.address_mode ||
       layer.index_count + 6 > kBatchIndexCount || layer.vertex_count + 4 > kBatchVertexCount)) {
    FlushBatches(layer_index);
  }
  if (layer.vertex_count == 0) layer.preparation = VertexPreparation::ForTexture(texture);
  layer.texture = texture;
  layer.handle = handle;
  layer.address_mode = address_mode;
  g_quad_layer = &layer;
  return &layer;
}

}  // namespace render_detail

void SubmitQuad(const RenderVertex quad[4], const Texture* texture, int address_mode) {
  QueueQuad(quad, texture, address_mode);
}

bool BatchesUse(const Texture* texture) {
  for (const BatchLayer& layer : Core().layers) {
    if (layer.vertex_count > 0 && layer.texture == texture) return true;
  }
  return false;
}

void ForgetTextureInRenderer(const Texture* texture) {
  if (TheRenderer().render_target_active && Core().target_texture == texture) {
    EndRenderToTexture();
  }
  if (BatchesUse(texture)) FlushBatches(kAllBatchLayers);
  // Drop whatever the flush could not draw (no device): the quads must not outlive the texture.
  for (BatchLayer& layer : Core().layers) {
    if (layer.texture == texture) {
      layer.vertex_count = 0;
      layer.index_count = 0;
      layer.texture = nullptr;
      layer.handle = 0;
    }
  }
  RendererState& r = TheRenderer();
  if (r.bound_texture == texture) {
    r.bound_texture = nullptr;
    r.bound_handle = 0;
    if (RenderBackend* backend = ActiveBackend()) backend->bindTexture(0);
  }
}

}  // namespace quib

