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
// Every object table of a class holds the same closures: the first object of a class builds
// the class's method list (registerLuaMethods, kept in the registry as (name, closure) pairs),
// and every object table, made at its final size, gets a copy of its methods. A closure's only upvalue is
// its entry index in its group, so sharing it between objects changes nothing a method does.
//
// Every closure runs its entry's thunk (one C function per entry, which knows the index without
// reading the upvalue) through the guard of lua_guard.h, so a fatal error inside a method
// leaves Lua as a Lua error and ends the engine after its report.
//
// A method's object stays alive until the method returns: the thunk leaves the value of field
// 0 (the userdata) on its own stack above the arguments while the method runs. A callback
// fired inside the method may clear field 0 and drop the last reference to the table; the
// collector still sees the userdata on the stack and leaves the object alone. Methods read
// their arguments by index and must not count them with lua_gettop: the slot above the last
// argument holds that userdata (which no argument reader takes for a string, number, boolean
// or table, so a missing argument still reads as missing).
#pragma once

#include <lua.hpp>

#include <array>
#include <cstddef>
#include <type_traits>
#include <utility>
#include <typeinfo>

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
  // For each entry i: table[name] = closure(EntryThunk<i>, i), into the table on top of the
  // stack. The closure's upvalue is its entry index; the entry's own C function knows it
  // already, so a call does not read it.
  static void Register(lua_State* state) {
    // The number of entries with the end mark, known where the class defines its table
    // (with this call).
    constexpr size_t kEntries = std::extent_v<decltype(T::kLuaMethods)>;
    static_assert(kEntries > 0, "kLuaMethods is defined before its group registers");
    static constexpr auto kThunks = EntryThunks(std::make_index_sequence<kEntries - 1>{});
    for (size_t i = 0; i < kThunks.size() && T::kLuaMethods[i].name; ++i) {
      lua_pushstring(state, T::kLuaMethods[i].name);
      lua_pushnumber(state, static_cast<lua_Number>(i));
      lua_pushcclosure(state, kThunks[i], 1);
      lua_settable(state, -3);
    }
  }

 private:
  template <size_t... kEntry>
  static constexpr std::array<lua_CFunction, sizeof...(kEntry)> EntryThunks(
      std::index_sequence<kEntry...>) {
    return {&EntryThunk<static_cast<int>(kEntry)>...};
  }

  template <int kEntry>
  static int EntryThunk(lua_State* state) {
    return Call(state, kEntry);
  }

  static int Call(lua_State* state, int entry) {
    return LuaGuardedCall(state, [entry](lua_State* body_state) {
      return Dispatch(body_state, entry);
    });
  }

  // Called with the colon syntax: index 1 is the object table, arguments start at 2.
  static int Dispatch(lua_State* state, int entry) {
    const LuaMethod<T>& method = T::kLuaMethods[entry];

    // Field 0 of the object table, left on the stack (it anchors the object, see above); Lua
    // gives every C function LUA_MINSTACK free slots, so it fits. A value that is not a table
    // is indexed the ordinary way, so Lua raises its own indexing error (nothing of C++ is
    // alive yet).
    if (lua_type(state, 1) == LUA_TTABLE) {
      lua_rawgeti(state, 1, 0);
    } else {
      lua_pushnumber(state, 0);
      lua_gettable(state, 1);
    }
    LuaClass* live = nullptr;
    switch (LuaToMethodSelf(state, -1, live)) {
      case LuaMethodSelf::kLive:
        break;
      case LuaMethodSelf::kDeleted:
        ReportDeleted(method.name);
      case LuaMethodSelf::kForeign:
        // A light userdata or a foreign userdata in field 0 is no engine object at all.
        LuaReportWrongArgument(__FILE__, __LINE__);
    }
    T* object = AsGroupClass(live);
    if (!object) LuaReportWrongArgument(__FILE__, __LINE__);
    return (object->*method.function)(state);
  }

  // The block names a LuaClass; the group needs a T (a derived class passes). The dynamic
  // type last found to be a T is remembered, so the usual call costs one comparison instead
  // of a dynamic_cast.
  static T* AsGroupClass(LuaClass* live) {
    static const std::type_info* known = nullptr;
    const std::type_info* type = &typeid(*live);
    if (type == known) return static_cast<T*>(live);
    T* object = dynamic_cast<T*>(live);
    if (object) known = type;
    return object;
  }

  [[noreturn]] static void ReportDeleted(const char* method_name) {
    QUIB_ERROR("Trying to call method '%s' from a deleted C++ object of %s type", method_name,
               T::kLuaClassName);
  }
};

// The class metatable (registry key = class name) with its finalizer, made if missing.
template <class T>
void PushLuaClassMetatable(lua_State* state);

// The registry key of class T's method table (one per class and state).
template <class T>
const void* LuaMethodTableKey() {
  static const char key = 0;
  return &key;
}

// The number of fields of class T's method table, the same in every state (0 until built).
template <class T>
int& LuaMethodCount() {
  static int count = 0;
  return count;
}

// Pushes a new script-owned object table for the object make() returns, which is called
// once the table and its block exist (so a Lua error cannot leak the object; from then on the
// finalizer owns it). The table is made at its final size and gets the class's shared method
// closures; the first object of the class in a state builds them (registerLuaMethods).
template <class T, class Make>
T* PushNewLuaObjectTable(lua_State* state, Make make) {
  PushLuaClassMetatable<T>(state);
  bool built = LuaClass::PushMethodTable(state, LuaMethodTableKey<T>());
  LuaObjectBlock* block =
      LuaClass::PushNewLuaTable(state, -2, built ? LuaMethodCount<T>() : 0);
  T* object = make();
  object->attachLuaBlock(block);
  if (!built) {
    LuaMethodCount<T>() = LuaClass::BuildMethodTable(state, LuaMethodTableKey<T>(), object);
    lua_replace(state, -3);
  }
  LuaClass::CopyMethods(state, -2, -1, LuaMethodCount<T>());
  // Metatable and method list go; the object table stays.
  lua_replace(state, -3);
  lua_pop(state, 1);
  return object;
}

template <class T>
class LuaClassBinding {
 public:
  // The global constructor: ignores its arguments, returns a new script-owned object table.
  static int Construct(lua_State* state) {
    lua_settop(state, 0);
    PushNewLuaObjectTable<T>(state, [] { return new T(); });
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
// object must be exactly a T (its class's method table is T's).
template <class T>
void PushNewLuaObject(lua_State* state, T* object) {
  PushNewLuaObjectTable<T>(state, [object] { return object; });
}

}  // namespace quib
