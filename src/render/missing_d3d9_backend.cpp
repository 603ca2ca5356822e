// Stands in for the D3D9 back end while src/render/d3d9/ is not part of the build.
#include "diag/log.h"
#include "render/render_backend.h"

namespace quib {

std::unique_ptr<RenderBackend> CreateD3D9Backend() {
  QUIB_ERROR("The D3D9 back end is not built into this engine.");
}

}  // namespace quib
