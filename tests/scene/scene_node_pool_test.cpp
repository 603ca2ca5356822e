// Scene nodes come from the pool of scene nodes and give their blocks back with their own
// size, whichever pointer deletes them.
#include <gtest/gtest.h>

#include <memory>

#include "scene/bitmap_component.h"
#include "scene/game_object.h"
#include "scene/layer.h"
#include "scene_test_support.h"

namespace quib::test {
namespace {

TEST(SceneNodePoolTest, ANodeDeletedThroughABasePointerGoesBackWithItsOwnSize) {
  BlockPool& pool = GameClass::SceneNodePool();
  const size_t before = pool.blocksInUse();
  std::unique_ptr<LuaClass> object(new GameObject());
  std::unique_ptr<RootComponent> bitmap(new BitmapComponent());
  std::unique_ptr<GameClass> layer(new Layer());
  EXPECT_EQ(pool.blocksInUse(), before + 3);
  void* bitmap_block = dynamic_cast<void*>(bitmap.get());
  void* layer_block = dynamic_cast<void*>(layer.get());
  bitmap.reset();
  layer.reset();
  object.reset();
  EXPECT_EQ(pool.blocksInUse(), before);
  if (pool.source() != BlockPool::Source::kChunks) GTEST_SKIP() << "nodes use operator new here";
  // Each block went to the free list of its own class's size, which serves the next node of
  // that class (given the base class's size, it would be on another list).
  std::unique_ptr<GameClass> new_layer(new Layer());
  std::unique_ptr<GameClass> new_bitmap(new BitmapComponent());
  EXPECT_EQ(dynamic_cast<void*>(new_layer.get()), layer_block);
  EXPECT_EQ(dynamic_cast<void*>(new_bitmap.get()), bitmap_block);
}

using SceneNodePoolScriptTest = SceneTest;

TEST_F(SceneNodePoolScriptTest, CollectedScriptObjectsGiveTheirBlocksBack) {
  BlockPool& pool = GameClass::SceneNodePool();
  Run("collectgarbage('collect')");
  const size_t before = pool.blocksInUse();
  Run(R"(
    local objects = {}
    for i = 1, 200 do
      local object = GameObject()
      object:attach_component(BitmapComponent())
      objects[i] = object
    end
  )");
  EXPECT_EQ(pool.blocksInUse(), before + 400);
  Run("collectgarbage('collect')");
  EXPECT_EQ(pool.blocksInUse(), before);
}

}  // namespace
}  // namespace quib::test
