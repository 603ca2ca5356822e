#include "script/lua_bound.h"

#include "diag/log.h"
#include "script/lua_base.h"

namespace quib {
namespace {

constexpr const char* kCallbackTag = "LuaClass::callLuaFunction";

// Registry[key] of the main state: the binding is keyed by the object's address, the anchor of
// an engine-owned object's userdata by the block's address (the two never coincide: one is
// C++ memory, the other Lua's).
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

LuaClass* LuaToObject(lua_State* state, int index) {
  if (!lua_istable(state, index)) return nullptr;
  lua_rawgeti(state, index, 0);
  LuaObjectBlock* block = LuaToObjectBlock(state, -1);
  lua_pop(state, 1);
  return block ? block->object : nullptr;
}

LuaClass::~LuaClass() {
  unbindLuaObject();
  // A script-owned object deleted by engine code: its block must not keep the address.
  if (lua_block_) lua_block_->object = nullptr;
}

void LuaClass::registerLuaMethods(lua_State*) {}

bool LuaClass::boundToLiveState() const { return L && L == TheLuaState(); }

void LuaClass::bindLuaObject(lua_State* state, int index) {
  index = index < 0 ? lua_gettop(state) + index + 1 : index;
  // Only the object's own table may be bound: its field 0 is the block the object knows.
  if (!lua_istable(state, index)) LuaReportWrongArgument(__FILE__, __LINE__);
  lua_rawgeti(state, index, 0);
  bool own_table = lua_block_ && LuaToObjectBlock(state, -1) == lua_block_;
  if (!own_table) {
    lua_pop(state, 1);
    LuaReportWrongArgument(__FILE__, __LINE__);
  }
  lua_State* main_state = TheLuaState();
  if (!main_state) QUIB_ERROR("bindLuaObject without a Lua state");

  // A previous binding (to this same block) is dropped without marking the object deleted.
  if (boundToLiveState()) {
    ClearRegistryEntry(state, this);
    ClearRegistryEntry(state, lua_block_);
  }
  // The registry is shared by every thread of the state, so the caller's stack serves.
  SetRegistryEntry(state, lua_block_, -1);
  lua_pop(state, 1);
  SetRegistryEntry(state, this, index);
  L = main_state;
}

void LuaClass::unbindLuaObject() {
  if (!L) return;
  if (!boundToLiveState()) {
    // The state was closed under the object; its table and block went with it.
    L = nullptr;
    lua_block_ = nullptr;
    return;
  }
  // The block forgets the address first: that needs no Lua, so it holds even when the Lua
  // work below cannot be done. Runs in destructors: nothing here throws.
  if (lua_block_) lua_block_->object = nullptr;
  lua_State* state = L;
  if (lua_checkstack(state, 4)) {
    PushRegistryEntry(state, this);
    if (lua_istable(state, -1)) {
      lua_pushnumber(state, 0);
      lua_pushnumber(state, 0);
      lua_rawset(state, -3);
    }
    lua_pop(state, 1);
    ClearRegistryEntry(state, this);
    if (lua_block_) ClearRegistryEntry(state, lua_block_);
  }
  lua_block_ = nullptr;
  L = nullptr;
}

void LuaClass::takeLuaOwnership(lua_State* state, int index) {
  index = index < 0 ? lua_gettop(state) + index + 1 : index;
  if (!lua_istable(state, index)) LuaReportWrongArgument(__FILE__, __LINE__);
  lua_rawgeti(state, index, 0);
  if (!lua_block_ || LuaToObjectBlock(state, -1) != lua_block_) {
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

LuaObjectBlock* LuaClass::PushNewLuaTable(lua_State* state, const char* class_name) {
  EnsureStack(state, 4);
  lua_newtable(state);
  lua_pushnumber(state, 0);
  auto* block = static_cast<LuaObjectBlock*>(lua_newuserdata(state, sizeof(LuaObjectBlock)));
  block->tag = kLuaObjectTag;
  block->object = nullptr;
  luaL_getmetatable(state, class_name);
  if (!lua_istable(state, -1)) {
    lua_pop(state, 3);
    QUIB_ERROR("Lua class %s is not registered", class_name);
  }
  lua_setmetatable(state, -2);
  lua_rawset(state, -3);
  return block;
}

void LuaClass::attachLuaBlock(LuaObjectBlock* block) {
  lua_block_ = block;
  block->object = this;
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
