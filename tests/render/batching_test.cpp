// Quads merged into draw calls by texture and address mode; flushes before state changes.
#include <cstring>
#include <string>
#include <vector>

#include "render/render.h"
#include "render/texture.h"
#include "render_test_support.h"
#include "support/log_capture.h"

namespace quib::test {
namespace {

class BatchingTest : public RendererTest {
 protected:
  void SetUp() override {
    StartRenderer(BackendKind::kD3D9);
    a_ = CreateBlankTexture(64, 64, 0, 0, true, false, false, false, false);
    b_ = CreateBlankTexture(64, 64, 0, 0, true, false, false, false, false);
    ASSERT_TRUE(a_ && b_);
    backend().clearRecording();
  }

  static void Quad(const Texture* texture, float u1 = 1.0f) {
    DrawImage(10, 10, 0, 16, 16, 0, 0, u1, 1, texture, 0, 1, 1, 1, nullptr, 0, 0, 0, 0, 0, 0);
  }

  // Vertex count of every draw, in order.
  std::vector<size_t> DrawSizes() {
    std::vector<size_t> sizes;
    for (const RecordedDraw& draw : backend().draws) sizes.push_back(draw.vertices.size());
    return sizes;
  }

  Texture* a_ = nullptr;
  Texture* b_ = nullptr;
};

TEST_F(BatchingTest, SixHundredQuadsOfOneTextureMakeTwoDrawCalls) {
  AllocateBatchLayers(1);
  for (int i = 0; i < 600; ++i) Quad(a_);
  // The first 512 went out when the 513th did not fit.
  EXPECT_EQ(DrawSizes(), std::vector<size_t>{2048});
  FlushBatches(kAllBatchLayers);
  ASSERT_EQ(DrawSizes(), (std::vector<size_t>{2048, 352}));
  EXPECT_EQ(backend().draws[0].indices.size(), 3072u);
  EXPECT_EQ(backend().draws[1].indices.size(), 528u);
  // Indices of the second batch start again at 0 and stay inside it.
  EXPECT_EQ(backend().draws[1].indices[6], 4);
  EXPECT_EQ(backend().draws[1].indices.back(), 351);
  EXPECT_EQ(TheRenderer().draw_calls, 2);
  EXPECT_EQ(TheRenderer().drawn_triangles, 1200);
  EXPECT_EQ(TheRenderer().quads_submitted, 600);
}

TEST_F(BatchingTest, ATextureOrAddressModeChangeFlushes) {
  AllocateBatchLayers(1);
  Quad(a_);
  Quad(a_);
  Quad(b_);  // flushes the two quads of a
  Quad(b_, 2.0f);  // same texture, wrap instead of clamp
  Quad(a_);
  Quad(b_);
  FlushBatches(kAllBatchLayers);
  ASSERT_EQ(DrawSizes(), (std::vector<size_t>{8, 4, 4, 4, 4}));
  const std::vector<NativeHandle> textures = {a_->native_handle, b_->native_handle,
                                              b_->native_handle, a_->native_handle,
                                              b_->native_handle};
  for (size_t i = 0; i < textures.size(); ++i) EXPECT_EQ(backend().draws[i].texture, textures[i]);
  EXPECT_EQ(backend().draws[2].address_mode, kAddressWrap);
  EXPECT_EQ(backend().draws[3].address_mode, kAddressClamp);
}

TEST_F(BatchingTest, BeforeInitReturnsEveryQuadIsDrawnAtOnce) {
  ASSERT_EQ(BatchLayerCount(), 0);
  Quad(a_);
  Quad(a_);
  Quad(a_);
  EXPECT_EQ(DrawSizes(), (std::vector<size_t>{4, 4, 4}));
  EXPECT_EQ(TheRenderer().draw_calls, 3);
}

TEST_F(BatchingTest, StateChangesDrawQueuedQuadsWithTheOldState) {
  AllocateBatchLayers(1);
  Quad(a_);
  Quad(a_);
  SetBlendMode(BlendMode::kAdd);
  ASSERT_EQ(backend().draws.size(), 1u);
  EXPECT_EQ(backend().draws[0].blend_destination, kBlendInvSrcAlpha);
  const std::vector<std::string> expected = {"bind 1", "address 3", "draw 8 12", "blendFactors 5 2",
                                             "blend 1", "blendEquation 1"};
  EXPECT_EQ(backend().calls, expected);
}

TEST_F(BatchingTest, LayerIndicesAreClampedToTheLayersThatExist) {
  AllocateBatchLayers(1);
  for (int index : {5, -3, 100}) {
    SetBatchLayer(index);
    Quad(a_);
  }
  FlushBatches(0);
  EXPECT_EQ(DrawSizes(), std::vector<size_t>{12});
  FlushBatches(-1);  // nothing left, nothing out of range
  EXPECT_EQ(backend().draws.size(), 1u);
}

TEST_F(BatchingTest, DrawIndexedRefusesCountsAndIndicesOutOfRange) {
  LogCapture log;
  std::vector<RenderVertex> vertices(4);
  const uint16_t past_end[] = {0, 1, 4};
  DrawIndexed(vertices.data(), 4, past_end, 3, nullptr, kAddressClamp);
  std::vector<RenderVertex> too_many(kImmediateVertexCount + 1);
  const uint16_t triangle[] = {0, 1, 2};
  DrawIndexed(too_many.data(), static_cast<int>(too_many.size()), triangle, 3, nullptr,
              kAddressClamp);
  EXPECT_TRUE(backend().draws.empty());
  EXPECT_TRUE(log.contains("DrawIndexed"));
  EXPECT_EQ(BeginImmediateVertices(kImmediateVertexCount + 1), nullptr);
  // In range it draws, with u and v spanning the named sprite.
  a_->sprites = {Sprite{"half", 0, 0, 32, 64, 0, 0}};
  vertices[1].u = 1;
  DrawIndexed(vertices.data(), 4, triangle, 3, a_, kAddressWrap, "half");
  ASSERT_EQ(backend().draws.size(), 1u);
  EXPECT_FLOAT_EQ(backend().draws[0].vertices[1].u, 0.5f + 0.5f / 64);
}

TEST_F(BatchingTest, ImmediateVerticesArePreparedOnceAndDrawnWithTheBoundTexture) {
  RenderVertex* buffer = BeginImmediateVertices(3);
  ASSERT_NE(buffer, nullptr);
  for (int i = 0; i < 3; ++i) buffer[i] = RenderVertex{float(i), 0, 0, 0xff000000u, 0, 0};
  BindTexture(b_);
  const uint16_t triangle[] = {0, 1, 2};
  DrawImmediate(3, triangle);
  DrawImmediate(3, triangle);  // the same vertices again, not shifted twice
  ASSERT_EQ(backend().draws.size(), 2u);
  EXPECT_FLOAT_EQ(backend().draws[1].vertices[2].x, backend().draws[0].vertices[2].x);
  EXPECT_FLOAT_EQ(backend().draws[0].vertices[2].x, 2 + TheRenderer().shift_x);
  EXPECT_EQ(backend().draws[0].texture, b_->native_handle);
}

// A batch no longer passes through the immediate buffer: vertices written there and not yet
// drawn survive a batch drawn in between.
TEST_F(BatchingTest, ImmediateVerticesSurviveABatchDrawnBeforeTheirDraw) {
  AllocateBatchLayers(1);
  RenderVertex* buffer = BeginImmediateVertices(3);
  ASSERT_NE(buffer, nullptr);
  for (int i = 0; i < 3; ++i) buffer[i] = RenderVertex{100.0f + i, 0, 0, 0xff000000u, 0, 0};
  Quad(a_);
  FlushBatches(kAllBatchLayers);
  const uint16_t triangle[] = {0, 1, 2};
  DrawImmediate(3, triangle);
  ASSERT_EQ(DrawSizes(), (std::vector<size_t>{4, 3}));
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(backend().draws[1].vertices[static_cast<size_t>(i)].x,
                    100.0f + i + TheRenderer().shift_x);
  }
}

// A quad takes the view shift in force when it is queued, not the one of the later flush.
TEST_F(BatchingTest, AQueuedQuadKeepsTheViewShiftItWasQueuedWith) {
  AllocateBatchLayers(1);
  TheRenderer().shift_x = 1.0f;
  Quad(a_);
  TheRenderer().shift_x = 50.0f;
  Quad(a_);
  FlushBatches(kAllBatchLayers);
  ASSERT_EQ(DrawSizes(), (std::vector<size_t>{8}));
  EXPECT_FLOAT_EQ(backend().draws[0].vertices[0].x, 10.0f + 1.0f);
  EXPECT_FLOAT_EQ(backend().draws[0].vertices[4].x, 10.0f + 50.0f);
}

// A batch goes to the back end in one pass; a quad drawn while there are no batch layers goes
// through DrawIndexed and DrawImmediate. Both must hand over the same bits: view shift, depth,
// half texel (D3D9) and colour order (OpenGL), for mirrored, rotated, tinted quads and a -0
// texture coordinate.
class BatchHandOverTest : public RendererTest,
                          public ::testing::WithParamInterface<BackendKind> {};

TEST_P(BatchHandOverTest, BatchedQuadsReachTheBackEndAsQuadsDrawnOneByOne) {
  StartRenderer(GetParam());
  Texture* texture = CreateBlankTexture(48, 20, 0, 0, true, false, false, false, false);
  ASSERT_NE(texture, nullptr);
  TheRenderer().shift_x = 0.25f;
  TheRenderer().shift_y = -3.5f;
  const float color[3] = {0.9f, 0.4f, 0.1f};
  // The last two are turned about the screen's x and y axes.
  constexpr int kQuads = 7;
  auto draw_quads = [&] {
    for (int i = 0; i < kQuads; ++i) {
      DrawImage(10.3f + i * 7.1f, 20.7f - i * 3.3f, 0.5f * i, 7, 5, i == 2 ? -0.0f : 0.1f * i,
                0.05f, 0.75f, 0.9f, texture, i == 3 ? 30.0f : 0.0f, 0.2f * (i + 1), 1.5f, -1.0f,
                i % 2 ? color : nullptr, 2, 3, 0, 0, i == 5 ? 25.0f : 0.0f,
                i == 6 ? -40.0f : 0.0f);
    }
  };
  draw_quads();  // no batch layers yet: quad by quad
  const std::vector<RecordedDraw> single = backend().draws;
  backend().clearRecording();
  AllocateBatchLayers(1);
  draw_quads();
  FlushBatches(kAllBatchLayers);

  ASSERT_EQ(single.size(), size_t{kQuads});
  ASSERT_EQ(backend().draws.size(), 1u);
  const RecordedDraw& batch = backend().draws[0];
  ASSERT_EQ(batch.vertices.size(), size_t{kQuads} * 4);
  ASSERT_EQ(batch.indices.size(), size_t{kQuads} * 6);
  EXPECT_EQ(batch.texture, texture->native_handle);
  for (size_t quad = 0; quad < single.size(); ++quad) {
    SCOPED_TRACE(quad);
    ASSERT_EQ(single[quad].vertices.size(), 4u);
    EXPECT_EQ(std::memcmp(single[quad].vertices.data(), &batch.vertices[quad * 4],
                          4 * sizeof(RenderVertex)),
              0);
    for (size_t i = 0; i < 6; ++i) {
      EXPECT_EQ(batch.indices[quad * 6 + i], quad * 4 + single[quad].indices[i]);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothBackEnds, BatchHandOverTest,
                         ::testing::Values(BackendKind::kD3D9, BackendKind::kOpenGL),
                         [](const ::testing::TestParamInfo<BackendKind>& param) {
                           return std::string(param.param == BackendKind::kD3D9 ? "D3D9"
                                                                                : "OpenGL");
                         });

}  // namespace
}  // namespace quib::test
