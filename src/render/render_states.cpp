// Blend, colour mask, alpha test, depth and cull states. Each first draws the queued quads so
// that they keep the state they were queued with.
#include "render/render.h"
#include "render/render_internal.h"

namespace quib {

// Each mode starts from source alpha and inverse source alpha and overrides what differs. kAdd
// makes the destination ONE, kSum and kMax make both factors ONE, and kNone sets ONE and ZERO and
// turns blending off.
void SetBlendMode(BlendMode mode) {
  // The queued quads are drawn under the old blend state before anything changes.
  FlushBatches(kAllBatchLayers);
  RenderBackend* backend = ActiveBackend();
  if (!backend) return;
  int source = kBlendSrcAlpha;
  int destination = kBlendInvSrcAlpha;
  switch (mode) {
    case BlendMode::kNone:
      source = kBlendOne;
      destination = kBlendZero;
      break;
    case BlendMode::kAdd:
      destination = kBlendOne;
      break;
    case BlendMode::kSum:
    case BlendMode::kMax:
      source = kBlendOne;
      destination = kBlendOne;
      break;
    case BlendMode::kAlpha:
    default:  // values outside the table blend like alpha, the engine's default
      break;
  }
  backend->setBlendFactors(source, destination);
  backend->setBlendEnabled(mode != BlendMode::kNone);
  // Only kMax selects the max equation. Every other mode, kNone included, resets the equation to
  // add.
  backend->setBlendEquation(mode == BlendMode::kMax ? BlendEquation::kMax : BlendEquation::kAdd);
}

void SetBlendFactors(int source, int destination) {
  FlushBatches(kAllBatchLayers);
  if (RenderBackend* backend = ActiveBackend()) backend->setBlendFactors(source, destination);
}

void SetBlendEquation(BlendEquation equation) {
  FlushBatches(kAllBatchLayers);
  if (RenderBackend* backend = ActiveBackend()) backend->setBlendEquation(equation);
}

void SetColorMask(bool red, bool green, bool blue, bool alpha) {
  FlushBatches(kAllBatchLayers);
  if (RenderBackend* backend = ActiveBackend()) backend->setColorMask(red, green, blue, alpha);
}

void SetAlphaTest(int compare, int reference) {
  FlushBatches(kAllBatchLayers);
  // An out-of-range compare falls back to always, which switches the test off. The reference is
  // clamped, so 300 becomes 255 and -5 becomes 0.
  if (compare < 0 || compare > kCompareAlways) compare = kCompareAlways;
  reference = reference < 0 ? 0 : (reference > 255 ? 255 : reference);
  if (RenderBackend* backend = ActiveBackend()) backend->setAlphaTest(compare, reference);
}

void SetDepthTest(bool enabled) {
  // Without a depth buffer the call returns before flushing, so the queued batches stay queued.
  if (!TheRenderer().zbuffer) return;
  FlushBatches(kAllBatchLayers);
  if (RenderBackend* backend = ActiveBackend()) backend->setDepthTest(enabled);
}

void SetCullMode(int mode) {
  FlushBatches(kAllBatchLayers);
  if (RenderBackend* backend = ActiveBackend()) backend->setCullMode(mode);
}

}  // namespace quib
