/*
 * Owns one framebuffer object that draws into an existing texture, plus an optional 16-bit depth
 * renderbuffer, all through the GLFunctions table it holds by reference; that table must outlive
 * the object, since the destructor calls release. create first releases anything held, drains the
 * OpenGL error queue, sets the texture to clamp and linear filtering, attaches level 0 and the
 * depth buffer, then checks completeness and the error state. On failure it deletes what it built
 * and leaves the sizes at 0. bind and unbind only switch between this framebuffer and framebuffer
 * 0.
 */
#include "render/opengl/fbo_render_buffer.h"

#include "diag/log.h"

namespace quib {

bool FBORenderBuffer::create(int width, int height, bool with_depth, GLuint texture) {
  // Releasing first means a second create on the same object does not leak the earlier framebuffer
  // or renderbuffer.
  release();
  if (!gl_.framebuffer_objects || texture == 0 || width <= 0 || height <= 0) return false;
  // Empties errors queued by earlier calls, so the GetError after the status check reports only
  // this setup.
  while (gl_.GetError() != GL_NO_ERROR) {
  }
  // These parameters stay on the caller's texture after create returns, whether it succeeds or
  // not.
  gl_.BindTexture(GL_TEXTURE_2D, texture);
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);

  gl_.GenFramebuffers(1, &framebuffer_);
  gl_.BindFramebuffer(GL_FRAMEBUFFER_EXT, framebuffer_);
  gl_.FramebufferTexture2D(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture,
                           0);
  if (with_depth) {
    gl_.GenRenderbuffers(1, &depth_renderbuffer_);
    gl_.BindRenderbuffer(GL_RENDERBUFFER_EXT, depth_renderbuffer_);
    gl_.RenderbufferStorage(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT16, width, height);
    gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                depth_renderbuffer_);
  }
  // Status and error are read while the framebuffer is still bound. Afterwards all three bindings
  // go back to 0, as the header promises.
  const GLenum status = gl_.CheckFramebufferStatus(GL_FRAMEBUFFER_EXT);
  const GLenum error = gl_.GetError();
  gl_.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
  gl_.BindRenderbuffer(GL_RENDERBUFFER_EXT, 0);
  gl_.BindTexture(GL_TEXTURE_2D, 0);
  if (status != GL_FRAMEBUFFER_COMPLETE_EXT || error != GL_NO_ERROR) {
    LogPrintf("OpenGL: render target %dx%d refused (framebuffer status 0x%04X, error 0x%04X)",
              width, height, status, error);
    // Deletes the half-built framebuffer and renderbuffer. The texture is not deleted here.
    release();
    return false;
  }
  width_ = width;
  height_ = height;
  return true;
}

void FBORenderBuffer::release() {
  // Nothing is allocated, so the bindings are left alone.
  if (framebuffer_ == 0 && depth_renderbuffer_ == 0) return;
  gl_.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
  gl_.BindRenderbuffer(GL_RENDERBUFFER_EXT, 0);
  gl_.BindTexture(GL_TEXTURE_2D, 0);
  if (framebuffer_ != 0) gl_.DeleteFramebuffers(1, &framebuffer_);
  if (depth_renderbuffer_ != 0) gl_.DeleteRenderbuffers(1, &depth_renderbuffer_);
  framebuffer_ = 0;
  depth_renderbuffer_ = 0;
  width_ = height_ = 0;
}

void FBORenderBuffer::bind() const { gl_.BindFramebuffer(GL_FRAMEBUFFER_EXT, framebuffer_); }

void FBORenderBuffer::unbind() const { gl_.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0); }

}  // namespace quib
