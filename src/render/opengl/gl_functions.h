// The OpenGL entry points the back end calls, looked up by name through the platform's
// context (nothing links the system OpenGL library). Core OpenGL 1.1 functions must all be
// there; glBlendEquation and the framebuffer-object functions may be missing.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <string>
#include <type_traits>

namespace quib {

// Every entry point with its name, as X(member, type, "name", required).
#define QUIB_GL_FUNCTIONS(X)                                                                 \
  X(GetString, const GLubyte* (*)(GLenum), "glGetString", true)                               \
  X(GetError, GLenum (*)(), "glGetError", true)                                               \
  X(GetIntegerv, void (*)(GLenum, GLint*), "glGetIntegerv", true)                             \
  X(Viewport, void (*)(GLint, GLint, GLsizei, GLsizei), "glViewport", true)                   \
  X(MatrixMode, void (*)(GLenum), "glMatrixMode", true)                                       \
  X(LoadIdentity, void (*)(), "glLoadIdentity", true)                                         \
  X(LoadMatrixf, void (*)(const GLfloat*), "glLoadMatrixf", true)                             \
  X(ClearColor, void (*)(GLclampf, GLclampf, GLclampf, GLclampf), "glClearColor", true)       \
  X(ClearDepth, void (*)(GLclampd), "glClearDepth", true)                                     \
  X(Clear, void (*)(GLbitfield), "glClear", true)                                             \
  X(Enable, void (*)(GLenum), "glEnable", true)                                               \
  X(Disable, void (*)(GLenum), "glDisable", true)                                             \
  X(BlendFunc, void (*)(GLenum, GLenum), "glBlendFunc", true)                                 \
  X(ColorMask, void (*)(GLboolean, GLboolean, GLboolean, GLboolean), "glColorMask", true)     \
  X(AlphaFunc, void (*)(GLenum, GLclampf), "glAlphaFunc", true)                               \
  X(CullFace, void (*)(GLenum), "glCullFace", true)                                           \
  X(FrontFace, void (*)(GLenum), "glFrontFace", true)                                         \
  X(PixelStorei, void (*)(GLenum, GLint), "glPixelStorei", true)                              \
  X(BindTexture, void (*)(GLenum, GLuint), "glBindTexture", true)                             \
  X(GenTextures, void (*)(GLsizei, GLuint*), "glGenTextures", true)                           \
  X(DeleteTextures, void (*)(GLsizei, const GLuint*), "glDeleteTextures", true)               \
  X(TexParameteri, void (*)(GLenum, GLenum, GLint), "glTexParameteri", true)                  \
  X(TexImage2D,                                                                               \
    void (*)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*),     \
    "glTexImage2D", true)                                                                     \
  X(TexSubImage2D,                                                                            \
    void (*)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*),     \
    "glTexSubImage2D", true)                                                                  \
  X(EnableClientState, void (*)(GLenum), "glEnableClientState", true)                         \
  X(VertexPointer, void (*)(GLint, GLenum, GLsizei, const void*), "glVertexPointer", true)    \
  X(TexCoordPointer, void (*)(GLint, GLenum, GLsizei, const void*), "glTexCoordPointer", true) \
  X(ColorPointer, void (*)(GLint, GLenum, GLsizei, const void*), "glColorPointer", true)      \
  X(DrawElements, void (*)(GLenum, GLsizei, GLenum, const void*), "glDrawElements", true)     \
  X(ReadPixels, void (*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*),              \
    "glReadPixels", true)                                                                     \
  X(Finish, void (*)(), "glFinish", true)                                                     \
  X(BlendEquation, PFNGLBLENDEQUATIONPROC, "glBlendEquation", false)                          \
  X(GenFramebuffers, PFNGLGENFRAMEBUFFERSEXTPROC, "glGenFramebuffersEXT", false)              \
  X(BindFramebuffer, PFNGLBINDFRAMEBUFFEREXTPROC, "glBindFramebufferEXT", false)              \
  X(DeleteFramebuffers, PFNGLDELETEFRAMEBUFFERSEXTPROC, "glDeleteFramebuffersEXT", false)     \
  X(FramebufferTexture2D, PFNGLFRAMEBUFFERTEXTURE2DEXTPROC, "glFramebufferTexture2DEXT",      \
    false)                                                                                    \
  X(CheckFramebufferStatus, PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC,                               \
    "glCheckFramebufferStatusEXT", false)                                                     \
  X(GenRenderbuffers, PFNGLGENRENDERBUFFERSEXTPROC, "glGenRenderbuffersEXT", false)           \
  X(BindRenderbuffer, PFNGLBINDRENDERBUFFEREXTPROC, "glBindRenderbufferEXT", false)           \
  X(DeleteRenderbuffers, PFNGLDELETERENDERBUFFERSEXTPROC, "glDeleteRenderbuffersEXT", false)  \
  X(RenderbufferStorage, PFNGLRENDERBUFFERSTORAGEEXTPROC, "glRenderbufferStorageEXT", false)  \
  X(FramebufferRenderbuffer, PFNGLFRAMEBUFFERRENDERBUFFEREXTPROC,                             \
    "glFramebufferRenderbufferEXT", false)

// Holds one function pointer per QUIB_GL_FUNCTIONS entry, and each starts null. After
// LoadGLFunctions returns true, every entry marked required is non-null. BlendEquation and the
// framebuffer functions may still be null, so callers test them (or framebuffer_objects) before
// calling. After a false return, entries past the missing one are null as well.
struct GLFunctions {
// type_identity_t lets the macro write a function-pointer type such as const GLubyte* (*)(GLenum)
// in front of a member name. Written out directly, that type would need the name inside the
// parentheses.
#define QUIB_GL_MEMBER(member, type, name, required) std::type_identity_t<type> member = nullptr;
  // Expands to one member declaration per entry, in list order.
  QUIB_GL_FUNCTIONS(QUIB_GL_MEMBER)
#undef QUIB_GL_MEMBER

  // Framebuffer objects are usable: the extension is advertised and every function used is
  // there.
  bool framebuffer_objects = false;
};

// Looks every entry point up in the current context. False when a required one is missing;
// missing then names it.
bool LoadGLFunctions(GLFunctions& gl, std::string& missing);

}  // namespace quib
