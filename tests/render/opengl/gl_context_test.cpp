#include "platform/gl_context.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "opengl_test_support.h"
#include "platform/window.h"

namespace quib {
namespace {

// Each test opens its own offscreen window and closes it again.
class GLContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    SetHeadless(true);
    SetGLContextAttributes(false);
  }
  void TearDown() override {
    DestroyGLContext();
    CloseWindow();
    StopVideo();
  }
  bool Open(bool opengl) {
    WindowSettings settings;
    settings.client_width = 32;
    settings.client_height = 16;
    settings.opengl = opengl;
    std::string error;
    return OpenWindow(settings, error);
  }
};

TEST_F(GLContextTest, NeedsAWindowOpenedForOpenGL) {
  std::string error;
  EXPECT_FALSE(CreateGLContext(error));
  EXPECT_EQ(error, "there is no window");
  if (!Open(false)) GTEST_SKIP() << "no offscreen window on this machine";
  EXPECT_FALSE(CreateGLContext(error));
  EXPECT_EQ(error, "the window was not opened for OpenGL");
  EXPECT_FALSE(GLContextExists());
}

TEST_F(GLContextTest, GivesEntryPointsAndSurvivesARefusedSwapInterval) {
  std::string error;
  {
    test::DriverAllocationsUnchecked driver;
    if (!Open(true)) GTEST_SKIP() << "no offscreen OpenGL window on this machine";
    if (!CreateGLContext(error)) GTEST_SKIP() << "no offscreen OpenGL context: " << error;
  }
  EXPECT_TRUE(GLContextExists());
  EXPECT_NE(GLGetProcAddress("glClear"), nullptr);
  EXPECT_NE(GLGetProcAddress("glBindFramebufferEXT"), nullptr);
  // (Names the driver does not know may still give a stub here: extensions are checked in
  // the extension string, not by the address.)
  // Whatever the driver answers, the context stays usable.
  GLSetSwapInterval(0);
  GLSetSwapInterval(1);
  EXPECT_TRUE(GLContextExists());
  int width = 0, height = 0;
  GLDrawableSize(width, height);
  EXPECT_EQ(width, 32);
  EXPECT_EQ(height, 16);
  GLSwapBuffers();
  // Creating again keeps the context; destroying twice is harmless.
  EXPECT_TRUE(CreateGLContext(error));
  DestroyGLContext();
  DestroyGLContext();
  EXPECT_FALSE(GLContextExists());
}

}  // namespace
}  // namespace quib
