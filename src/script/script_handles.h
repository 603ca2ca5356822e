// Handles the script API gives out for engine objects (bitmaps, particle effects, collision
// masks). A handle is a light userdata whose bits are a number, never an address: the kind of
// object, the slot in this table and the slot's generation. Releasing a slot bumps its
// generation, so a released, reused or made-up handle, or one of another kind, is simply not
// found - the script gets a Lua error instead of the engine touching freed memory.
// Main thread only.
#pragma once

#include <lua.hpp>

#include <cstdint>
#include <vector>

namespace quib {

enum class ScriptHandleKind : uint8_t {
  kBitmap = 1,
  kParticleEffect = 2,
  kCollisionMask = 3,
};

class ScriptHandleTable {
 public:
  // A new handle for object (not null). The handle is never a null pointer.
  void* add(ScriptHandleKind kind, void* object);
  // The object of a live handle of that kind, else null.
  void* find(const void* handle, ScriptHandleKind kind) const;
  // The live handle of that kind whose object is object, else null (bitmaps are shared).
  void* handleOf(ScriptHandleKind kind, const void* object) const;
  // Ends a live handle of that kind and returns its object; null (nothing done) for any
  // other value. A removed handle is never valid again.
  void* remove(const void* handle, ScriptHandleKind kind);
  // Ends every live handle of that kind, calling forget(object) for each.
  void removeAll(ScriptHandleKind kind, void (*forget)(void* object));
  int liveCount() const;

 private:
  struct Slot {
    void* object = nullptr;
    uint32_t generation = 1;
    ScriptHandleKind kind = ScriptHandleKind::kBitmap;
  };
  std::vector<Slot> slots_;
  std::vector<uint32_t> free_slots_;
};

// The table of the scripts' handles.
ScriptHandleTable& TheScriptHandles();

// The object of the handle argument at index, for an API function named function. A value
// that is no userdata at all raises the Lua error "<function>(NULL)"; a userdata that is not
// a live handle of that kind raises "<function>: <what> handle is not loaded".
void* LuaHandleArg(lua_State* state, int index, ScriptHandleKind kind, const char* function,
                   const char* what);

}  // namespace quib
