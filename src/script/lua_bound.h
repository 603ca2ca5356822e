// LuaClass: the base of every script-visible engine class, and the pairing of an engine
// object with its Lua object table.
//
// Lua sees an engine object as a plain table. Its field 0 holds a full userdata whose block
// (LuaObjectBlock) carries a tag, which tells the engine's blocks from any other userdata, and
// the object's number; the other fields are the method closures (registerLuaMethods) and
// whatever the script adds (its callbacks).
//
// Neither side points into the other's memory. The block holds a number that is never reused,
// and the engine's table of live objects turns it into an address (LuaBlockObject), so a block
// that outlives its object reads as deleted. The object keeps no pointer to its block: Lua
// may free the block at any time (a script with the debug library can remove every anchor);
// the engine reaches the block through the registry when it needs it and copes with its
// absence.
//
// Ownership of the native object:
// - script-owned (made by a constructor): the userdata carries the class metatable, whose
//   __gc deletes the object when the table becomes garbage or at lua_close;
// - engine-owned (attached to a parent, takeLuaOwnership): the metatable is gone, so Lua never
//   finalizes it; the registry maps the object's address to its table (the binding) and
//   anchors the userdata; `L` is set; the parent deletes the object;
// - deleted: the destructor set the table's field 0 to the number 0 and took the object's
//   number out of the table of live objects, so every later method call ends in the
//   deleted-object report, even through a copy of the userdata kept elsewhere.
//
// Engine-side bookkeeping and script calls always use the main state (TheLuaState()), never
// the coroutine a method happened to be called from; results of methods go on the caller's
// stack. Fields of object tables are read raw, so a metatable a script put on a table cannot
// raise inside engine code.
#pragma once

#include <lua.hpp>

#include <cstddef>
#include <cstdint>

#include "script/script_callback.h"

namespace quib {

class LuaClass;

// The block of the userdata in field 0 of an object table.
struct LuaObjectBlock {
  uint64_t tag;  // kLuaObjectTag
  uint64_t id;   // the object's number; 0 before an object is attached
};
inline constexpr uint64_t kLuaObjectTag = 0x51554942'4F424A31;  // "QUIBOBJ1"

// The engine's block of the value at index, or null when it is anything else (a light
// userdata, a foreign userdata, a number ...).
// The pointer is only good while the value stays on the stack.
LuaObjectBlock* LuaToObjectBlock(lua_State* state, int index);
// The live object the block names, or null once that object is deleted (or none was attached).
LuaClass* LuaBlockObject(const LuaObjectBlock* block);

// The engine's table of live objects, read in place by LuaFindLiveObject: slot i holds the
// object whose number has i in its low 32 bits, with the slot's generation in the high ones.
struct LuaLiveSlot {
  uint32_t generation;  // 0: never used
  LuaClass* object;     // null while free
};
namespace lua_bound_detail {
extern const LuaLiveSlot* g_live_slots;
extern size_t g_live_slot_count;
}  // namespace lua_bound_detail

// The live object with the number id, null when there is none (any more).
inline LuaClass* LuaFindLiveObject(uint64_t id) {
  const uint32_t index = static_cast<uint32_t>(id);
  if (index >= lua_bound_detail::g_live_slot_count) return nullptr;
  const LuaLiveSlot& slot = lua_bound_detail::g_live_slots[index];
  return slot.generation == id >> 32 ? slot.object : nullptr;
}

// What field 0 of a method's object table (the value at index) names: kLive, with object set,
// for an engine block whose object lives; kDeleted for a value that is no userdata at all (the
// number 0 a deleted object leaves) or a block whose object is gone; kForeign for a light
// userdata or a userdata that is not an engine block. A method pays it on every call: the usual
// case is two Lua calls, a full userdata of the block's size (a light userdata has length 0,
// anything else no userdata pointer).
enum class LuaMethodSelf { kLive, kDeleted, kForeign };
// The cases other than an engine block, by the value's type.
LuaMethodSelf LuaClassifyMethodSelf(lua_State* state, int index);
inline LuaMethodSelf LuaToMethodSelf(lua_State* state, int index, LuaClass*& object) {
  void* data = lua_touserdata(state, index);
  if (!data || lua_objlen(state, index) != sizeof(LuaObjectBlock)) {
    return LuaClassifyMethodSelf(state, index);
  }
  const auto* block = static_cast<const LuaObjectBlock*>(data);
  if (block->tag != kLuaObjectTag) return LuaMethodSelf::kForeign;
  object = block->id ? LuaFindLiveObject(block->id) : nullptr;
  return object ? LuaMethodSelf::kLive : LuaMethodSelf::kDeleted;
}

class LuaClass {
 public:
  LuaClass() = default;
  LuaClass(const LuaClass&) = delete;
  LuaClass& operator=(const LuaClass&) = delete;
  // Unbinds the object and leaves the table of live objects.
  virtual ~LuaClass();

  // Stores the class's method closures into the table on top of the stack, base groups
  // first. LuaClass has none.
  virtual void registerLuaMethods(lua_State* state);

  // The node that owns this one in the engine's tree, null when none does. GameClass answers
  // from its owner link; attaching uses it to refuse cycles.
  virtual const LuaClass* luaOwner() const { return nullptr; }

  // Binds the object to its own object table at index (2: the argument of an attach method):
  // replaces any previous binding (the object stays alive for Lua), maps the object's address to the table in the registry and
  // anchors the userdata. Fatal when the value is not this object's table.
  void bindLuaObject(lua_State* state, int index = 2);
  // Drops the binding: the table's field 0 becomes the number 0, the registry entries go, `L`
  // becomes null. Nothing when not bound.
  void unbindLuaObject();
  bool isLuaBound() const { return L != nullptr; }

  // Ownership passes to the engine: the userdata of the object table at index loses its
  // metatable, so the garbage collector never finalizes the object, and the object is bound.
  // Called by an attach method after it linked the child (read with LuaArgChild).
  void takeLuaOwnership(lua_State* state, int index = 2);

  // False when not bound; otherwise whether the table's field name is a function.
  bool hasLuaFunction(const char* name) const;
  // Calls the table's function name with the table (and the extra argument) through
  // LuaCallProtected, tag "LuaClass::callLuaFunction". Nothing when not bound.
  void callLuaFunction(const char* name);
  void callLuaFunction(const char* name, float number);
  // other's table is nil when other is null or not bound.
  void callLuaFunction(const char* name, const LuaClass* other);

  // Pushes the object table on the caller's stack, or nil when the object is not bound.
  void pushLuaObject(lua_State* state) const;
  // As pushLuaObject, nil also for a null object.
  static void PushLuaObjectOrNil(lua_State* state, const LuaClass* object);

  // The own flag calls sender's function name (sender's table as argument); the named flag
  // calls target's function of the record's name with target's and sender's tables. Both
  // calls are prepared before the first runs, so a callback that deletes the sender or the
  // target leaves no dangling use.
  static void callNamedCallbacks(const char* name, const ScriptCallback& callback,
                                 LuaClass* target, LuaClass* sender);

  // Pushes a new object table with room for method_count more fields: field 0 = a new block
  // with the class metatable found at stack index metatable.
  // Used by the class binding (luna.h); the block names no object until attachLuaBlock.
  static LuaObjectBlock* PushNewLuaTable(lua_State* state, int metatable, int method_count);
  // The class binding's shared method lists, kept in the registry under key: the pairs
  // (name, closure) at positions 2i-1 and 2i. Pushes the list and answers true when it
  // exists, else pushes nil and answers false.
  static bool PushMethodTable(lua_State* state, const void* key);
  // Makes the method list under key from object's registerLuaMethods, pushes it and answers
  // its number of methods.
  static int BuildMethodTable(lua_State* state, const void* key, LuaClass* object);
  // Stores the count methods of the list at from into the table at to (raw).
  static void CopyMethods(lua_State* state, int from, int to, int count);
  // The block (of a table just made) names this object from now on.
  void attachLuaBlock(LuaObjectBlock* block);

 protected:
  // The state the object is bound to (always the main state), null while not bound.
  lua_State* L = nullptr;

 private:
  // Pushes the table's function name and the table on the main state; false (nothing
  // pushed) when not bound.
  bool pushOwnFunction(const char* name) const;
  // Whether L is the live main state (false once that state was closed).
  bool boundToLiveState() const;

  // The number written into the object's block, 0 before attachLuaBlock; while it is not 0
  // the object is in the table of live objects.
  uint64_t lua_id_ = 0;
};

// Argument readers for bound methods. Every failure is the fatal "Wrong argument for
// function" (an ErrorException: the method's guard turns it into the fatal Lua error).
// Index 2 holding a string or a number (converted in place).
const char* LuaArgString(lua_State* state);
// A number or a numeric string, as a float.
float LuaArgNumber(int index, lua_State* state);
// As LuaArgNumber, default_value for anything else; never fails.
float LuaArgOptNumber(int index, lua_State* state, float default_value);
// Index 2 holding a boolean.
bool LuaArgBoolean(lua_State* state);

// The live engine object in the object table at index, or null for anything else. Read raw.
LuaClass* LuaToObject(lua_State* state, int index);

// The object of class T (or derived) in the table at index; fatal "Wrong argument for
// function" for anything else, a deleted object included.
template <class T>
T* LuaArgObject(lua_State* state, int index);

// Refuses, fatally, to attach child under parent when child already has an owner (or is
// bound), or when child is parent or one of parent's owners.
void LuaCheckAttachable(const LuaClass* child, const LuaClass* parent, const char* class_name);

// The child of class T in the table at index, checked for attaching under parent.
template <class T>
T* LuaArgChild(lua_State* state, int index, const LuaClass* parent);

[[noreturn]] void LuaReportWrongArgument(const char* file, int line);

template <class T>
T* LuaArgObject(lua_State* state, int index) {
  T* object = dynamic_cast<T*>(LuaToObject(state, index));
  if (!object) LuaReportWrongArgument(__FILE__, __LINE__);
  return object;
}

template <class T>
T* LuaArgChild(lua_State* state, int index, const LuaClass* parent) {
  T* child = LuaArgObject<T>(state, index);
  LuaCheckAttachable(child, parent, T::kLuaClassName);
  return child;
}

}  // namespace quib
