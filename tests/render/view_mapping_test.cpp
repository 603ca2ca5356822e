// Letter-boxing, the projection that shows design pixels 1:1 after it, and the way back for
// the mouse.
#include <cmath>

#include "render/render.h"
#include "render_test_support.h"

namespace quib::test {
namespace {

class ViewMappingTest : public RendererTest {
 protected:
  // Where a prepared vertex lands on the back buffer through the loaded projection (row
  // vectors, depth 0..1, y down on screen as on the D3D9 device).
  static void Project(const RenderVertex& v, const Matrix4& m, float& px, float& py) {
    const RendererState& r = TheRenderer();
    // Multiplies the row vector (x, y, z, 1) by the matrix: each clip coordinate takes one column,
    // plus the translation in row 3.
    const float cx = v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + m.m[3][0];
    const float cy = v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + m.m[3][1];
    const float cw = v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + m.m[3][3];
    // Maps the normalised x range -1 to 1 onto 0 to the back-buffer width.
    px = (cx / cw + 1) / 2 * r.back_buffer_width;
    // Y is negated so that normalised +1 lands on row 0, the top of the screen.
    py = (1 - cy / cw) / 2 * r.back_buffer_height;
  }
};

struct MappingCase {
  int back_width, back_height;
  float scale, offset_x, offset_y;
};

TEST_F(ViewMappingTest, LetterBoxesTheDesignSizeIntoTheBackBuffer) {
  // Scale is min(back width / 1024, back height / 768), and the leftover space is split evenly.
  // For 2048x768: min(2, 1) = 1 and (2048 - 1024) / 2 = 512. For 1000x1000: 1000/1024 = 0.9766,
  // the area is 750 rows high, and (1000 - 750) / 2 = 125.
  const MappingCase cases[] = {
      {1280, 1024, 1.25f, 0, 32},
      {1024, 768, 1.0f, 0, 0},
      {2048, 768, 1.0f, 512, 0},
      {800, 600, 0.78125f, 0, 0},
      {1000, 1000, 1000.0f / 1024, 0, 125},
  };
  for (const MappingCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.back_width) + "x" + std::to_string(c.back_height));
    StartRenderer(BackendKind::kD3D9, c.back_width, c.back_height, 1024, 768);
    const RendererState& r = TheRenderer();
    EXPECT_FLOAT_EQ(r.scale_x, c.scale);
    EXPECT_FLOAT_EQ(r.scale_y, c.scale);
    EXPECT_FLOAT_EQ(r.offset_x, c.offset_x);
    EXPECT_FLOAT_EQ(r.offset_y, c.offset_y);
    EXPECT_EQ(r.logical_width, 1024);
    EXPECT_EQ(r.logical_height, 768);
    // The back end is destroyed so the next case starts from a fresh renderer.
    DestroyRenderBackend();
  }
}

TEST_F(ViewMappingTest, WithoutCorrectionTheBackBufferIsTheCoordinateSystem) {
  StartRenderer(BackendKind::kD3D9, 1280, 1024, 1024, 768);
  TheRenderer().aspect_ratio_correction = false;
  // The mapping is recomputed, because the flag is only read there.
  ComputeViewMapping();
  const RendererState& r = TheRenderer();
  EXPECT_EQ(r.logical_width, 1280);
  EXPECT_EQ(r.logical_height, 1024);
  EXPECT_FLOAT_EQ(r.scale_x, 1.0f);
  EXPECT_FLOAT_EQ(r.offset_y, 0.0f);
}

TEST_F(ViewMappingTest, DesignPointsLandOnTheMappedBackBufferPixels) {
  StartRenderer(BackendKind::kD3D9, 1280, 1024, 1024, 768);
  const float points[][2] = {{0, 0}, {1024, 768}, {512, 384}, {100, 700}};
  for (const auto& p : points) {
    const float white[3] = {1, 1, 1};
    backend().clearRecording();
    DrawBox(p[0], p[1], 0, 1, 1, 0, 1, 1, white);
    ASSERT_EQ(backend().draws.size(), 1u);
    float px = 0, py = 0;
    Project(backend().draws[0].vertices[0], backend().projection, px, py);
    EXPECT_NEAR(px, p[0] * 1.25f, 1e-2);
    // For example, design point (100, 700) lands on (125, 32 + 875) = (125, 907).
    EXPECT_NEAR(py, 32 + p[1] * 1.25f, 1e-2);
    // And the mouse maps back to the same design point.
    EXPECT_NEAR(WindowToDesignX(px), p[0], 1e-2);
    EXPECT_NEAR(WindowToDesignY(py), p[1], 1e-2);
  }
}

TEST_F(ViewMappingTest, PositiveDepthComesNearerAndLooksLarger) {
  StartRenderer(BackendKind::kD3D9);
  const float white[3] = {1, 1, 1};
  // The box spans 312 to 712 and 184 to 584, so its centre is the design centre (512, 384).
  DrawBox(312, 184, 100, 400, 400, 0, 1, 1, white);  // centred, half way to the eye
  float left = 0, top = 0, right = 0, bottom = 0;
  Project(backend().draws[0].vertices[0], backend().projection, left, top);
  Project(backend().draws[0].vertices[2], backend().projection, right, bottom);
  // At depth 100 the 400-pixel box projects to 800 pixels across, twice its size.
  EXPECT_NEAR(right - left, 800, 1e-2);
  EXPECT_NEAR(bottom - top, 800, 1e-2);
}

TEST_F(ViewMappingTest, OpenGLRenderTargetProjectionIsUpsideDown) {
  for (BackendKind kind : {BackendKind::kOpenGL, BackendKind::kD3D9}) {
    StartRenderer(kind);
    SetScreenProjection();
    const float screen_m11 = CurrentProjection().m[1][1];
    SetProjection(true, 256, 256, 3, 3, 10, 10);
    const float target_m11 = CurrentProjection().m[1][1];
    // The screen projection negates y so that design y grows downward.
    EXPECT_LT(screen_m11, 0);
    if (kind == BackendKind::kOpenGL) {
      EXPECT_GT(target_m11, 0);
    } else {
      EXPECT_LT(target_m11, 0);
    }
    // Render targets ignore the scale: design pixel = texture pixel.
    EXPECT_FLOAT_EQ(TheRenderer().shift_x, 10 - 128);
    DestroyRenderBackend();
  }
}

TEST_F(ViewMappingTest, AMinimisedWindowKeepsTheLastProjection) {
  StartRenderer(BackendKind::kD3D9);
  const Matrix4 before = CurrentProjection();
  TheRenderer().back_buffer_width = 0;
  TheRenderer().back_buffer_height = 0;
  // With a zero-sized back buffer the mapping keeps its previous scale, so the projection does not
  // divide by zero and stays equal to the one before.
  ComputeViewMapping();
  SetScreenProjection();
  EXPECT_TRUE(std::isfinite(CurrentProjection().m[0][0]));
  EXPECT_FLOAT_EQ(CurrentProjection().m[0][0], before.m[0][0]);
}

}  // namespace
}  // namespace quib::test
