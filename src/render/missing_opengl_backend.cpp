// Stands in for the OpenGL back end while src/render/opengl/ is not part of the build.
#include "diag/log.h"
#include "render/render_backend.h"

namespace quib {

std::unique_ptr<RenderBackend> CreateOpenGLBackend() {
  QUIB_ERROR("The OpenGL back end is not built into this engine.");
}

}  // namespace quib
