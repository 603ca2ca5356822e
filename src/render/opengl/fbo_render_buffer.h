// A render target of the OpenGL back end: a framebuffer object drawing into a texture's
// level 0, with an optional 16-bit depth renderbuffer.
#pragma once

#include "render/opengl/gl_functions.h"

namespace quib {

class FBORenderBuffer {
 public:
  explicit FBORenderBuffer(const GLFunctions& gl) : gl_(gl) {}
  ~FBORenderBuffer() { release(); }
  FBORenderBuffer(const FBORenderBuffer&) = delete;
  FBORenderBuffer& operator=(const FBORenderBuffer&) = delete;

  // Builds the framebuffer around texture. False when the device refuses or the framebuffer
  // is incomplete; nothing is then left behind. Leaves framebuffer, renderbuffer and texture
  // bindings at 0: the caller restores its own.
  bool create(int width, int height, bool with_depth, GLuint texture);
  // Deletes the framebuffer and renderbuffer (bindings left at 0).
  void release();
  void bind() const;
  void unbind() const;

  int width() const { return width_; }
  int height() const { return height_; }
  bool hasDepth() const { return depth_renderbuffer_ != 0; }

 private:
  const GLFunctions& gl_;
  int width_ = 0;
  int height_ = 0;
  GLuint framebuffer_ = 0;
  GLuint depth_renderbuffer_ = 0;
};

}  // namespace quib
