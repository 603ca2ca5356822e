/*
 * Fills a GLFunctions table by looking up each entry of QUIB_GL_FUNCTIONS through
 * GLGetProcAddress. It stops at the first required entry that is missing. It then enables
 * framebuffer objects only when the extension string names them as a whole word and all ten of
 * their functions were found. A context must be current, since the loader calls glGetString.
 */
#include "render/opengl/gl_functions.h"

#include <cstring>
#include <string_view>

#include "platform/gl_context.h"

namespace quib {
namespace {

// True when name is one of the blank-separated words of the extension string.
bool HasExtension(const GLubyte* extensions, std::string_view name) {
  if (!extensions) return false;
  std::string_view list(reinterpret_cast<const char*>(extensions));
  size_t at = 0;
  // A hit can be the start of a longer name. In "GL_EXT_framebuffer_object_x
  // GL_EXT_framebuffer_object", the first hit is followed by '_' and is rejected, and the search
  // resumes past it.
  while ((at = list.find(name, at)) != std::string_view::npos) {
    const bool starts = at == 0 || list[at - 1] == ' ';
    const size_t end = at + name.size();
    if (starts && (end == list.size() || list[end] == ' ')) return true;
    at = end;
  }
  return false;
}

}  // namespace

bool LoadGLFunctions(GLFunctions& gl, std::string& missing) {
  // Resetting first means a failed load leaves no pointers from an earlier context behind.
  gl = GLFunctions{};
#define QUIB_GL_LOAD(member, type, name, required)                  \
  gl.member = reinterpret_cast<std::type_identity_t<type>>(GLGetProcAddress(name)); \
  if (required && !gl.member) {                                      \
    missing = name;                                                  \
    return false;                                                    \
  }
  // On a missing required entry the function returns at once, and the members listed after it stay
  // null. Optional entries may be null even after success.
  QUIB_GL_FUNCTIONS(QUIB_GL_LOAD)
#undef QUIB_GL_LOAD
  gl.framebuffer_objects =
      HasExtension(gl.GetString(GL_EXTENSIONS), "GL_EXT_framebuffer_object") &&
      gl.GenFramebuffers && gl.BindFramebuffer && gl.DeleteFramebuffers &&
      gl.FramebufferTexture2D && gl.CheckFramebufferStatus && gl.GenRenderbuffers &&
      gl.BindRenderbuffer && gl.DeleteRenderbuffers && gl.RenderbufferStorage &&
      gl.FramebufferRenderbuffer;
  return true;
}

}  // namespace quib
