// The script handle table: handles are numbers checked on every use, never addresses.
#include "script/script_handles.h"

#include <gtest/gtest.h>

#include <set>

namespace quib {
namespace {

// A global, so it is reset just before the call it measures.
int g_forgotten = 0;
void CountForgotten(void*) { ++g_forgotten; }

TEST(ScriptHandleTableTest, AReleasedHandleStaysInvalidAfterItsSlotIsReused) {
  ScriptHandleTable table;
  int first = 1, second = 2;
  void* handle = table.add(ScriptHandleKind::kBitmap, &first);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(table.find(handle, ScriptHandleKind::kBitmap), &first);
  EXPECT_EQ(table.remove(handle, ScriptHandleKind::kBitmap), &first);
  // A second release finds nothing, so nothing can be freed twice.
  EXPECT_EQ(table.remove(handle, ScriptHandleKind::kBitmap), nullptr);
  // The old handle must stay dead once its slot holds a new object: find on it gives null while
  // the new handle resolves, and only one handle is live.
  void* reused = table.add(ScriptHandleKind::kBitmap, &second);
  EXPECT_NE(reused, handle) << "the slot is reused with a new generation";
  EXPECT_EQ(table.find(handle, ScriptHandleKind::kBitmap), nullptr);
  EXPECT_EQ(table.find(reused, ScriptHandleKind::kBitmap), &second);
  EXPECT_EQ(table.liveCount(), 1);
}

TEST(ScriptHandleTableTest, AHandleOfAnotherKindOrAMadeUpValueIsNotFound) {
  ScriptHandleTable table;
  int object = 0;
  void* mask = table.add(ScriptHandleKind::kCollisionMask, &object);
  // A lookup checks the kind as well as the handle: a collision-mask handle asked for as a bitmap
  // or particle effect finds nothing. Removing it under the wrong kind leaves it in place, as the
  // next find shows.
  EXPECT_EQ(table.find(mask, ScriptHandleKind::kBitmap), nullptr);
  EXPECT_EQ(table.find(mask, ScriptHandleKind::kParticleEffect), nullptr);
  EXPECT_EQ(table.remove(mask, ScriptHandleKind::kParticleEffect), nullptr);
  EXPECT_EQ(table.find(mask, ScriptHandleKind::kCollisionMask), &object);
  // The object's own address, null and arbitrary numbers are no handles.
  for (const void* candidate : {static_cast<const void*>(&object), static_cast<const void*>(nullptr),
                                reinterpret_cast<const void*>(uintptr_t{0x1}),
                                reinterpret_cast<const void*>(~uintptr_t{0})}) {
    // The candidate is streamed into the failure message so the offending value shows.
    EXPECT_EQ(table.find(candidate, ScriptHandleKind::kCollisionMask), nullptr) << candidate;
  }
}

TEST(ScriptHandleTableTest, HandlesAreDistinctAndSharedObjectsAreFoundByObject) {
  ScriptHandleTable table;
  int objects[8] = {};
  std::set<void*> handles;
  // Eight distinct objects must give eight distinct handles; the set size and the absent null
  // check both.
  for (int& object : objects) handles.insert(table.add(ScriptHandleKind::kBitmap, &object));
  EXPECT_EQ(handles.size(), 8u);
  EXPECT_EQ(handles.count(nullptr), 0u);
  // handleOf goes from the object back to its handle, but only under the kind it was added with.
  void* third = table.handleOf(ScriptHandleKind::kBitmap, &objects[3]);
  EXPECT_EQ(table.find(third, ScriptHandleKind::kBitmap), &objects[3]);
  EXPECT_EQ(table.handleOf(ScriptHandleKind::kParticleEffect, &objects[3]), nullptr);
}

TEST(ScriptHandleTableTest, RemoveAllEndsOnlyThatKindAndCallsForgetForEach) {
  ScriptHandleTable table;
  int a = 0, b = 0, c = 0;
  void* effect_a = table.add(ScriptHandleKind::kParticleEffect, &a);
  table.add(ScriptHandleKind::kParticleEffect, &b);
  void* bitmap = table.add(ScriptHandleKind::kBitmap, &c);
  g_forgotten = 0;
  // Only the two particle effects end, and the callback runs once for each. The bitmap handle
  // still finds its object.
  table.removeAll(ScriptHandleKind::kParticleEffect, CountForgotten);
  EXPECT_EQ(g_forgotten, 2);
  EXPECT_EQ(table.find(effect_a, ScriptHandleKind::kParticleEffect), nullptr);
  EXPECT_EQ(table.find(bitmap, ScriptHandleKind::kBitmap), &c);
}

}  // namespace
}  // namespace quib
