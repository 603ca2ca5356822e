// State of the renderer core that only its own modules touch: the back end, the immediate
// buffer and the batch layers.
#pragma once

#include <memory>
#include <vector>

#include "render/render.h"
#include "render/render_backend.h"

namespace quib {

struct BatchLayer {
  std::unique_ptr<RenderVertex[]> vertices;  // kBatchVertexCount
  std::unique_ptr<uint16_t[]> indices;       // kBatchIndexCount
  int vertex_count = 0;
  int index_count = 0;
  const Texture* texture = nullptr;
  NativeHandle handle = 0;
  int address_mode = kAddressClamp;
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

// A batch layer's quads drawn at once: DrawIndexed without a sprite, the vertices copied and
// prepared in one pass. The indices must point inside the vertices (the quad pattern that
// AllocateBatchLayers writes once).
void DrawBatch(const RenderVertex* vertices, int vertex_count, const uint16_t* indices,
               int index_count, const Texture* texture, int address_mode);

// True when a queued batch draws with texture.
bool BatchesUse(const Texture* texture);
// Called before a texture's device side goes away: queued quads that use it are drawn first
// and the binding forgets it.
void ForgetTextureInRenderer(const Texture* texture);

// The texture module's share of InitRenderer: device sides of listed textures that have none
// (loaded before the device existed, or released for a display change) are made.
void CreateMissingDeviceTextures();

}  // namespace quib
