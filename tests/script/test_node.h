// Script classes for the binding tests: a node that owns children the way scene nodes do, a
// derived node with a group of its own, and an unrelated class.
#pragma once

#include <lua.hpp>

#include <memory>
#include <string>
#include <vector>

#include "script/lua_bound.h"
#include "script/luna.h"

namespace quib::test {

// Names of the test objects destroyed so far (the node's name when it died).
std::vector<std::string>& DestroyedNodes();
bool WasDestroyed(const std::string& name);

class TestNode : public LuaClass {
 public:
  static constexpr char kLuaClassName[] = "TestNode";
  static const LuaMethod<TestNode> kLuaMethods[];

  TestNode() = default;
  ~TestNode() override;

  void registerLuaMethods(lua_State* state) override;
  const LuaClass* luaOwner() const override { return owner_; }

  const std::string& name() const { return name_; }
  TestNode* findChild(const std::string& name) const;

  // Script methods.
  int luaSetName(lua_State* state);       // set_name(string)
  int luaName(lua_State* state);          // name() -> string
  int luaSetValue(lua_State* state);      // set_value(number)
  int luaSetOptValue(lua_State* state);   // set_opt_value([number]) default -1
  int luaSetFlag(lua_State* state);       // set_flag(boolean)
  int luaValue(lua_State* state);         // value() -> number
  int luaFlag(lua_State* state);          // flag() -> boolean
  int luaAttach(lua_State* state);        // attach(node)
  int luaChild(lua_State* state);         // child(name) -> node or nil
  int luaOwnerObject(lua_State* state);   // owner() -> node or nil
  int luaRemoveChildren(lua_State* state);
  int luaFail(lua_State* state);          // fatal report
  int luaFire(lua_State* state);          // fire(name[, number | node])
  int luaHas(lua_State* state);           // has(name) -> hasLuaFunction
  int luaNotify(lua_State* state);        // notify(own, named_name or nil, target or nil)

 private:
  std::string name_ = "node";
  float value_ = 0;
  bool flag_ = false;
  TestNode* owner_ = nullptr;
  std::vector<std::unique_ptr<TestNode>> children_;
};

class TestLeaf : public TestNode {
 public:
  static constexpr char kLuaClassName[] = "TestLeaf";
  static const LuaMethod<TestLeaf> kLuaMethods[];

  void registerLuaMethods(lua_State* state) override;
  int luaLeafOnly(lua_State* state);  // leaf_only() -> "leaf"
};

class TestOther : public LuaClass {
 public:
  static constexpr char kLuaClassName[] = "TestOther";
  static const LuaMethod<TestOther> kLuaMethods[];

  ~TestOther() override;
  void registerLuaMethods(lua_State* state) override;
  int luaOther(lua_State* state);  // other() -> "other"
};

// Registers the three classes in the current state.
void RegisterTestClasses(lua_State* state);

}  // namespace quib::test
