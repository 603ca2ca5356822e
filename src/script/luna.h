// The per-class binding: method groups, the global constructor and the finalizer.
//
// A class level T that adds script methods declares
//
//   static constexpr char kLuaClassName[] = "Layer";
//   static const LuaMethod<T> kLuaMethods[];       // ends with {nullptr, nullptr}
//   void registerLuaMethods(lua_State* state) override {
//     Base::registerLuaMethods(state);              // base groups first
//     LuaMethodGroup<T>::Register(state);
//   }
//
// and a class with a script constructor is registered once with RegisterLuaClass<T>(state).
// A class without a group of its own only declares its kLuaClassName.
//
// Every closure of a group runs the group's thunk through the guard of lua_guard.h, so a
// fatal error inside a method leaves Lua as a Lua error and ends the engine after its report.
//
// A method's object stays alive until the method returns: the closure first copies the
// userdata of field 0 into its own stack frame, then calls the guarded thunk with exactly its
// own arguments. A callback fired inside the method may clear field 0 and drop the last
// reference to the table; the collector still sees the userdata on the stack and leaves the
// object alone.
#pragma once

#include <lua.hpp>

#include <type_traits>

#include "diag/log.h"
#include "script/lua_bound.h"
#include "script/lua_guard.h"

namespace quib {

template <class T>
struct LuaMethod {
  const char* name;
  int (T::*function)(lua_State* state);
};

template <class T>
class LuaMethodGroup {
 public:
  // For each entry i: table[name] = closure(Anchor, closure(Thunk, i)), into the table on
  // top of the stack.
  static void Register(lua_State* state) {
    for (int i = 0; T::kLuaMethods[i].name; ++i) {
      lua_pushstring(state, T::kLuaMethods[i].name);
      lua_pushnumber(state, i);
      lua_pushcclosure(state, Thunk, 1);
      lua_pushcclosure(state, Anchor, 1);
      lua_settable(state, -3);
    }
  }

 private:
  static int Size() {
    int size = 0;
    while (T::kLuaMethods[size].name) ++size;
    return size;
  }

  // Holds field 0 of the object table in this frame while the thunk runs with the
  // arguments copied above it. Only trivial values live here: a Lua error of the method
  // passes through.
  static int Anchor(lua_State* state) {
    int arguments = lua_gettop(state);
    luaL_checkstack(state, arguments + 2, "calling a method");
    if (lua_istable(state, 1)) {
      lua_rawgeti(state, 1, 0);
    } else {
      lua_pushnil(state);
    }
    lua_pushvalue(state, lua_upvalueindex(1));
    for (int i = 1; i <= arguments; ++i) lua_pushvalue(state, i);
    lua_call(state, arguments, LUA_MULTRET);
    return lua_gettop(state) - (arguments + 1);
  }

  static int Thunk(lua_State* state) { return LuaGuardedCall(state, Dispatch); }

  // Called with the colon syntax: index 1 is the object table, arguments start at 2.
  static int Dispatch(lua_State* state) {
    int entry = static_cast<int>(lua_tointeger(state, lua_upvalueindex(1)));
    if (entry < 0 || entry >= Size()) entry = 0;
    const LuaMethod<T>& method = T::kLuaMethods[entry];

    // Field 0 of the object table. A value that is not a table is indexed the ordinary way,
    // so Lua raises its own indexing error (nothing of C++ is alive yet).
    if (lua_istable(state, 1)) {
      lua_rawgeti(state, 1, 0);
    } else {
      lua_pushnumber(state, 0);
      lua_gettable(state, 1);
    }
    int type = lua_type(state, -1);
    LuaObjectBlock* block = LuaToObjectBlock(state, -1);
    lua_pop(state, 1);

    if (type != LUA_TUSERDATA && type != LUA_TLIGHTUSERDATA) ReportDeleted(method.name);
    // A light userdata or a foreign userdata in field 0 is no engine object at all.
    if (!block) LuaReportWrongArgument(__FILE__, __LINE__);
    LuaClass* live = LuaBlockObject(block);
    if (!live) ReportDeleted(method.name);
    // The block names a LuaClass; the group needs a T (a derived class passes).
    T* object = dynamic_cast<T*>(live);
    if (!object) LuaReportWrongArgument(__FILE__, __LINE__);
    return (object->*method.function)(state);
  }

  [[noreturn]] static void ReportDeleted(const char* method_name) {
    QUIB_ERROR("Trying to call method '%s' from a deleted C++ object of %s type", method_name,
               T::kLuaClassName);
  }
};

// The class metatable (registry key = class name) with its finalizer, made if missing.
template <class T>
void PushLuaClassMetatable(lua_State* state);

template <class T>
class LuaClassBinding {
 public:
  // The global constructor: ignores its arguments, returns a new script-owned object table.
  static int Construct(lua_State* state) {
    lua_settop(state, 0);
    PushLuaClassMetatable<T>(state);
    lua_pop(state, 1);
    // The table and its block exist before the object, so a Lua error cannot leak it; from
    // attachLuaBlock on, the finalizer owns the object.
    LuaObjectBlock* block = LuaClass::PushNewLuaTable(state, T::kLuaClassName);
    T* object = new T();
    object->attachLuaBlock(block);
    object->registerLuaMethods(state);
    return 1;
  }

  // __gc of the class metatable. Only a block that still carries this class's metatable is
  // finalized: a script calling the function by hand on an attached object's userdata (no
  // metatable) or on another class's changes nothing.
  static int Finalize(lua_State* state) {
    LuaClass* object = LuaBlockObject(LuaToObjectBlock(state, 1));
    // An engine-owned object is its owner's to delete.
    if (!object || object->isLuaBound()) return 0;
    if (!lua_getmetatable(state, 1)) return 0;
    luaL_getmetatable(state, T::kLuaClassName);
    bool own_class = lua_rawequal(state, -1, -2) != 0;
    lua_pop(state, 2);
    if (!own_class) return 0;
    // Its destructor takes the number out of the table of live objects.
    delete object;
    return 0;
  }
};

template <class T>
void PushLuaClassMetatable(lua_State* state) {
  if (luaL_newmetatable(state, T::kLuaClassName)) {
    lua_pushcfunction(state, (LuaGuarded<LuaClassBinding<T>::Finalize, LuaGuardMode::kAlwaysRun>));
    lua_setfield(state, -2, "__gc");
  }
}

// Registers class T: the global T::kLuaClassName = its constructor, and its metatable with
// the finalizer.
template <class T>
void RegisterLuaClass(lua_State* state) {
  static_assert(std::is_base_of_v<LuaClass, T>, "script classes derive from LuaClass");
  lua_pushcfunction(state, LuaGuarded<LuaClassBinding<T>::Construct>);
  lua_setfield(state, LUA_GLOBALSINDEX, T::kLuaClassName);
  PushLuaClassMetatable<T>(state);
  lua_pop(state, 1);
}

// Pushes a new script-owned object table for an object the engine made.
template <class T>
void PushNewLuaObject(lua_State* state, T* object) {
  PushLuaClassMetatable<T>(state);
  lua_pop(state, 1);
  LuaObjectBlock* block = LuaClass::PushNewLuaTable(state, T::kLuaClassName);
  object->attachLuaBlock(block);
  object->registerLuaMethods(state);
}

}  // namespace quib
