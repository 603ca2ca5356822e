#include "script/lua_bound.h"

#include <cstdint>
#include <vector>

#include "diag/log.h"
#include "script/lua_base.h"

namespace quib {
namespace lua_bound_detail {

const LuaLiveSlot* g_live_slots = nullptr;
size_t g_live_slot_count = 0;

}  // namespace lua_bound_detail

namespace {

constexpr const char* kCallbackTag = "LuaClass::callLuaFunction";

// Every object that has a block, by its number. A number is a slot of this table (low 32
// bits) and the slot's generation (high 32 bits, from 1); a slot freed by a deleted object is
// reused under the next generation, and a slot whose generation ran out is never reused, so
// no number is ever given twice and a block that outlives its object finds nothing here.
// Finding an object is one index and one comparison (LuaFindLiveObject reads the slots in
// place). Main thread only, like all Lua work. Never destroyed, so objects deleted during the
// process's exit still find it.
class LiveObjectTable {
 public:
  uint64_t add(LuaClass* object) {
    uint32_t index;
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
    } else {
      index = static_cast<uint32_t>(slots_.size());
      slots_.push_back({0, nullptr});
      lua_bound_detail::g_live_slots = slots_.data();
      lua_bound_detail::g_live_slot_count = slots_.size();
    }
    LuaLiveSlot& slot = slots_[index];
    ++slot.generation;
    slot.object = object;
    return (static_cast<uint64_t>(slot.generation) << 32) | index;
  }

  void remove(uint64_t id) {
    uint32_t index = static_cast<uint32_t>(id);
    if (index >= slots_.size() || slots_[index].generation != id >> 32) return;
    LuaLiveSlot& slot = slots_[index];
    slot.object = nullptr;
    if (slot.generation != UINT32_MAX) free_.push_back(index);
  }

 private:
  std::vector<LuaLiveSlot> slots_;
  std::vector<uint32_t> free_;
};

LiveObjectTable& LiveObjects() {
  static auto* objects = new LiveObjectTable();
  return *objects;
}

// Its address keys the registry's table of anchors: anchors[object address] = the userdata
// of an engine-owned object, which keeps it from being collected.
const char kAnchorsKey = 0;

// Registry[key] of the main state: the binding is keyed by the object's address.
void PushRegistryEntry(lua_State* state, const void* key) {
  lua_pushlightuserdata(state, const_cast<void*>(key));
  lua_rawget(state, LUA_REGISTRYINDEX);
}

void SetRegistryEntry(lua_State* state, const void* key, int value_index) {
  value_index = value_index < 0 ? lua_gettop(state) + value_index + 1 : value_index;
  lua_pushlightuserdata(state, const_cast<void*>(key));
  lua_pushvalue(state, value_index);
  lua_rawset(state, LUA_REGISTRYINDEX);
}

void ClearRegistryEntry(lua_State* state, const void* key) {
  lua_pushlightuserdata(state, const_cast<void*>(key));
  lua_pushnil(state);
  lua_rawset(state, LUA_REGISTRYINDEX);
}

// Pushes the table of anchors, made when missing (a script may have removed it).
void PushAnchors(lua_State* state) {
  PushRegistryEntry(state, &kAnchorsKey);
  if (lua_istable(state, -1)) return;
  lua_pop(state, 1);
  lua_newtable(state);
  SetRegistryEntry(state, &kAnchorsKey, -1);
}

// anchors[key] = the value on top of the stack, which is popped.
void SetAnchor(lua_State* state, const void* key) {
  PushAnchors(state);
  lua_pushlightuserdata(state, const_cast<void*>(key));
  lua_pushvalue(state, -3);
  lua_rawset(state, -3);
  lua_pop(state, 2);
}

void ClearAnchor(lua_State* state, const void* key) {
  PushRegistryEntry(state, &kAnchorsKey);
  if (lua_istable(state, -1)) {
    lua_pushlightuserdata(state, const_cast<void*>(key));
    lua_pushnil(state);
    lua_rawset(state, -3);
  }
  lua_pop(state, 1);
}

// Room for the engine's few values, whichever C frame the main state is in.
void EnsureStack(lua_State* state, int slots) {
  if (!lua_checkstack(state, slots)) QUIB_ERROR("Lua stack overflow");
}

}  // namespace

LuaObjectBlock* LuaToObjectBlock(lua_State* state, int index) {
  if (lua_type(state, index) != LUA_TUSERDATA) return nullptr;
  if (lua_objlen(state, index) != sizeof(LuaObjectBlock)) return nullptr;
  auto* block = static_cast<LuaObjectBlock*>(lua_touserdata(state, index));
  return block->tag == kLuaObjectTag ? block : nullptr;
}

LuaClass* LuaBlockObject(const LuaObjectBlock* block) {
  if (!block || block->id == 0) return nullptr;
  return LuaFindLiveObject(block->id);
}

LuaMethodSelf LuaClassifyMethodSelf(lua_State* state, int index) {
  const int type = lua_type(state, index);
  return type == LUA_TUSERDATA || type == LUA_TLIGHTUSERDATA ? LuaMethodSelf::kForeign
                                                            : LuaMethodSelf::kDeleted;
}

LuaClass* LuaToObject(lua_State* state, int index) {
  if (!lua_istable(state, index)) return nullptr;
  lua_rawgeti(state, index, 0);
  LuaClass* object = LuaBlockObject(LuaToObjectBlock(state, -1));
  lua_pop(state, 1);
  return object;
}

LuaClass::~LuaClass() {
  unbindLuaObject();
  // Every block that names this object reads as deleted from now on.
  if (lua_id_) LiveObjects().remove(lua_id_);
}

void LuaClass::registerLuaMethods(lua_State*) {}

bool LuaClass::boundToLiveState() const { return L && L == TheLuaState(); }

void LuaClass::bindLuaObject(lua_State* state, int index) {
  index = index < 0 ? lua_gettop(state) + index + 1 : index;
  // Only the object's own table may be bound: its field 0 is the block the object knows.
  if (!lua_istable(state, index)) LuaReportWrongArgument(__FILE__, __LINE__);
  lua_rawgeti(state, index, 0);
  LuaObjectBlock* block = LuaToObjectBlock(state, -1);
  bool own_table = lua_id_ != 0 && block && block->id == lua_id_;
  if (!own_table) {
    lua_pop(state, 1);
    LuaReportWrongArgument(__FILE__, __LINE__);
  }
  lua_State* main_state = TheLuaState();
  if (!main_state) QUIB_ERROR("bindLuaObject without a Lua state");

  // A previous binding (to this same block) is dropped without marking the object deleted.
  if (boundToLiveState()) {
    ClearRegistryEntry(state, this);
    ClearAnchor(state, this);
  }
  // The registry is shared by every thread of the state, so the caller's stack serves.
  EnsureStack(state, 4);
  SetAnchor(state, this);
  SetRegistryEntry(state, this, index);
  L = main_state;
}

void LuaClass::unbindLuaObject() {
  if (!L) return;
  if (!boundToLiveState()) {
    // The state was closed under the object; its table and block went with it.
    L = nullptr;
    return;
  }
  // Runs in destructors: nothing here throws. Whatever a script removed (the binding, the
  // anchor, field 0) is simply not there to clear.
  lua_State* state = L;
  if (lua_checkstack(state, 6)) {
    PushRegistryEntry(state, this);
    if (lua_istable(state, -1)) {
      lua_pushnumber(state, 0);
      lua_pushnumber(state, 0);
      lua_rawset(state, -3);
    }
    lua_pop(state, 1);
    ClearRegistryEntry(state, this);
    ClearAnchor(state, this);
  }
  L = nullptr;
}

void LuaClass::takeLuaOwnership(lua_State* state, int index) {
  index = index < 0 ? lua_gettop(state) + index + 1 : index;
  if (!lua_istable(state, index)) LuaReportWrongArgument(__FILE__, __LINE__);
  lua_rawgeti(state, index, 0);
  LuaObjectBlock* block = LuaToObjectBlock(state, -1);
  if (lua_id_ == 0 || !block || block->id != lua_id_) {
    lua_pop(state, 1);
    LuaReportWrongArgument(__FILE__, __LINE__);
  }
  lua_pushnil(state);
  lua_setmetatable(state, -2);
  lua_pop(state, 1);
  bindLuaObject(state, index);
}

bool LuaClass::pushOwnFunction(const char* name) const {
  if (!boundToLiveState()) return false;
  lua_State* state = L;
  EnsureStack(state, 4);
  PushRegistryEntry(state, this);
  if (!lua_istable(state, -1)) {
    lua_pop(state, 1);
    return false;
  }
  lua_pushstring(state, name);
  lua_rawget(state, -2);
  lua_insert(state, -2);
  return true;
}

bool LuaClass::hasLuaFunction(const char* name) const {
  if (!pushOwnFunction(name)) return false;
  bool function = lua_isfunction(L, -2);
  lua_pop(L, 2);
  return function;
}

void LuaClass::callLuaFunction(const char* name) {
  if (!pushOwnFunction(name)) return;
  LuaCallProtected(1, 0, kCallbackTag, __FILE__, __LINE__);
}

void LuaClass::callLuaFunction(const char* name, float number) {
  if (!pushOwnFunction(name)) return;
  lua_pushnumber(L, number);
  LuaCallProtected(2, 0, kCallbackTag, __FILE__, __LINE__);
}

void LuaClass::callLuaFunction(const char* name, const LuaClass* other) {
  if (!pushOwnFunction(name)) return;
  PushLuaObjectOrNil(L, other);
  LuaCallProtected(2, 0, kCallbackTag, __FILE__, __LINE__);
}

void LuaClass::pushLuaObject(lua_State* state) const {
  if (!boundToLiveState()) {
    lua_pushnil(state);
    return;
  }
  PushRegistryEntry(state, this);
}

void LuaClass::PushLuaObjectOrNil(lua_State* state, const LuaClass* object) {
  if (object) {
    object->pushLuaObject(state);
  } else {
    lua_pushnil(state);
  }
}

void LuaClass::callNamedCallbacks(const char* name, const ScriptCallback& callback,
                                  LuaClass* target, LuaClass* sender) {
  lua_State* state = TheLuaState();
  if (!state) return;
  int top = lua_gettop(state);
  // The named call is set up first (function, target's table, sender's table), so nothing of
  // target or sender is touched after the own callback ran.
  bool named = callback.named && target && target->pushOwnFunction(callback.name.c_str());
  if (named) {
    EnsureStack(state, 1);
    PushLuaObjectOrNil(state, sender);
  }
  if (callback.own && sender) {
    try {
      sender->callLuaFunction(name);
    } catch (...) {
      lua_settop(state, top);
      throw;
    }
  }
  if (named) LuaCallProtected(2, 0, kCallbackTag, __FILE__, __LINE__);
}

LuaObjectBlock* LuaClass::PushNewLuaTable(lua_State* state, int metatable, int method_count) {
  EnsureStack(state, 3);
  metatable = metatable < 0 ? lua_gettop(state) + metatable + 1 : metatable;
  // Field 0 lives in the hash part with the methods: the table never grows while they are
  // stored.
  lua_createtable(state, 0, method_count + 1);
  auto* block = static_cast<LuaObjectBlock*>(lua_newuserdata(state, sizeof(LuaObjectBlock)));
  block->tag = kLuaObjectTag;
  block->id = 0;
  lua_pushvalue(state, metatable);
  lua_setmetatable(state, -2);
  lua_rawseti(state, -2, 0);
  return block;
}

bool LuaClass::PushMethodTable(lua_State* state, const void* key) {
  EnsureStack(state, 2);
  PushRegistryEntry(state, key);
  if (lua_istable(state, -1)) return true;
  lua_pop(state, 1);
  lua_pushnil(state);
  return false;
}

namespace {

// The methods games call on many objects every frame, the most called first. An object table
// stores them before its other methods: a key stored before the others that share its main
// position in the table's hash part keeps that position, so each of these is found at the
// first node a lookup reads instead of further down a chain, each link of which is one more
// cache miss when a frame walks thousands of objects.
constexpr const char* kPerFrameMethods[] = {
    "xy", "set_xy", "x", "y", "set_x", "set_y", "angle", "set_angle", "alpha", "set_alpha",
    "scale_x", "scale_y", "set_scale", "set_scale_x", "set_scale_y", "color", "set_color", "z",
    "set_z"};

}  // namespace

int LuaClass::BuildMethodTable(lua_State* state, const void* key, LuaClass* object) {
  EnsureStack(state, 5);
  lua_newtable(state);
  object->registerLuaMethods(state);
  // Kept as a list of pairs (name at 2i-1, closure at 2i): copying reads it by position,
  // which costs far less than walking a hash table with lua_next. The per-frame methods the
  // class has come first, in their order; the rest follow in any order.
  int count = 0;
  lua_newtable(state);
  for (const char* name : kPerFrameMethods) {
    lua_pushstring(state, name);
    lua_pushvalue(state, -1);
    lua_rawget(state, -4);
    if (lua_isnil(state, -1)) {
      lua_pop(state, 2);
      continue;
    }
    lua_pushvalue(state, -2);
    lua_pushnil(state);
    lua_rawset(state, -6);  // out of the rest
    lua_rawseti(state, -3, 2 * count + 2);
    lua_rawseti(state, -2, 2 * count + 1);
    ++count;
  }
  lua_pushnil(state);
  while (lua_next(state, -3)) {
    lua_pushvalue(state, -2);
    lua_rawseti(state, -4, 2 * count + 1);
    lua_rawseti(state, -3, 2 * count + 2);
    ++count;
  }
  lua_remove(state, -2);
  SetRegistryEntry(state, key, -1);
  return count;
}

void LuaClass::CopyMethods(lua_State* state, int from, int to, int count) {
  EnsureStack(state, 2);
  from = from < 0 ? lua_gettop(state) + from + 1 : from;
  to = to < 0 ? lua_gettop(state) + to + 1 : to;
  for (int i = 1; i < 2 * count; i += 2) {
    lua_rawgeti(state, from, i);
    lua_rawgeti(state, from, i + 1);
    lua_rawset(state, to);
  }
}

void LuaClass::attachLuaBlock(LuaObjectBlock* block) {
  if (lua_id_ == 0) lua_id_ = LiveObjects().add(this);
  block->id = lua_id_;
}

[[noreturn]] void LuaReportWrongArgument(const char* file, int line) {
  ReportError(file, line, "Wrong argument for function");
}

const char* LuaArgString(lua_State* state) {
  int type = lua_type(state, 2);
  if (type != LUA_TSTRING && type != LUA_TNUMBER) LuaReportWrongArgument(__FILE__, __LINE__);
  return lua_tostring(state, 2);
}

float LuaArgNumber(int index, lua_State* state) {
  if (!lua_isnumber(state, index)) LuaReportWrongArgument(__FILE__, __LINE__);
  return static_cast<float>(lua_tonumber(state, index));
}

float LuaArgOptNumber(int index, lua_State* state, float default_value) {
  if (!lua_isnumber(state, index)) return default_value;
  return static_cast<float>(lua_tonumber(state, index));
}

bool LuaArgBoolean(lua_State* state) {
  if (lua_type(state, 2) != LUA_TBOOLEAN) LuaReportWrongArgument(__FILE__, __LINE__);
  return lua_toboolean(state, 2) != 0;
}

void LuaCheckAttachable(const LuaClass* child, const LuaClass* parent, const char* class_name) {
  if (child->isLuaBound() || child->luaOwner()) {
    QUIB_ERROR("Can't attach an object of %s type: it already has a parent", class_name);
  }
  for (const LuaClass* node = parent; node; node = node->luaOwner()) {
    if (node == child) {
      QUIB_ERROR("Can't attach an object of %s type under itself or its own descendant",
                 class_name);
    }
  }
}

}  // namespace quib
