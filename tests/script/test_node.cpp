/*
 * Implements the script classes used by the binding tests: TestNode, a node that owns its
 * children, the derived TestLeaf, and the unrelated TestOther. Each class lists its script methods
 * in a kLuaMethods table that ends with a null entry. Each registration adds the base's methods
 * before its own group, so a leaf answers both node and leaf methods. The destructors append a
 * name to a process-wide list, which tests query through WasDestroyed to see whether and in which
 * order objects died.
 */
#include "script/test_node.h"

#include <algorithm>

#include "diag/log.h"

namespace quib::test {

std::vector<std::string>& DestroyedNodes() {
  // A function-local static, so it exists before the first destructor runs; entries accumulate
  // unless a caller clears the returned reference.
  static std::vector<std::string> names;
  return names;
}

bool WasDestroyed(const std::string& name) {
  const std::vector<std::string>& names = DestroyedNodes();
  return std::find(names.begin(), names.end(), name) != names.end();
}

const LuaMethod<TestNode> TestNode::kLuaMethods[] = {
    {"set_name", &TestNode::luaSetName},
    {"name", &TestNode::luaName},
    {"set_value", &TestNode::luaSetValue},
    {"set_opt_value", &TestNode::luaSetOptValue},
    {"set_flag", &TestNode::luaSetFlag},
    {"value", &TestNode::luaValue},
    {"flag", &TestNode::luaFlag},
    {"attach", &TestNode::luaAttach},
    {"child", &TestNode::luaChild},
    {"owner", &TestNode::luaOwnerObject},
    {"remove_children", &TestNode::luaRemoveChildren},
    {"fail", &TestNode::luaFail},
    {"fire", &TestNode::luaFire},
    {"has", &TestNode::luaHas},
    {"notify", &TestNode::luaNotify},
    {nullptr, nullptr}};

TestNode::~TestNode() {
  // The node's own name is recorded before its children are cleared, so a parent always precedes
  // its subtree in the list.
  DestroyedNodes().push_back(name_);
  // Children go first, as a scene node deletes its subtree.
  children_.clear();
}

void TestNode::registerLuaMethods(lua_State* state) {
  LuaClass::registerLuaMethods(state);
  LuaMethodGroup<TestNode>::Register(state);
}

TestNode* TestNode::findChild(const std::string& name) const {
  for (const auto& child : children_) {
    // Only direct children are searched, and the first name match wins; null when none match.
    if (child->name_ == name) return child.get();
  }
  return nullptr;
}

int TestNode::luaSetName(lua_State* state) {
  name_ = LuaArgString(state);
  return 0;
}

int TestNode::luaName(lua_State* state) {
  lua_pushstring(state, name_.c_str());
  return 1;
}

int TestNode::luaSetValue(lua_State* state) {
  // With colon call syntax argument 1 is the object, so the number is argument 2.
  value_ = LuaArgNumber(2, state);
  return 0;
}

int TestNode::luaSetOptValue(lua_State* state) {
  // -1 is the value stored when argument 2 is absent.
  value_ = LuaArgOptNumber(2, state, -1);
  return 0;
}

int TestNode::luaSetFlag(lua_State* state) {
  flag_ = LuaArgBoolean(state);
  return 0;
}

int TestNode::luaValue(lua_State* state) {
  lua_pushnumber(state, value_);
  return 1;
}

int TestNode::luaFlag(lua_State* state) {
  lua_pushboolean(state, flag_);
  return 1;
}

int TestNode::luaAttach(lua_State* state) {
  // The child goes into children_ as a unique_ptr, so this node now deletes it. owner_ lets
  // luaOwner and owner() report the parent, and takeLuaOwnership is given the argument's stack
  // slot.
  TestNode* child = LuaArgChild<TestNode>(state, 2, this);
  children_.emplace_back(child);
  child->owner_ = this;
  child->takeLuaOwnership(state, 2);
  return 0;
}

int TestNode::luaChild(lua_State* state) {
  // findChild's null turns into nil for a missing name.
  PushLuaObjectOrNil(state, findChild(LuaArgString(state)));
  return 1;
}

int TestNode::luaOwnerObject(lua_State* state) {
  PushLuaObjectOrNil(state, owner_);
  return 1;
}

int TestNode::luaRemoveChildren(lua_State*) {
  // Clearing destroys every child with its subtree, each adding its name through the destructor.
  children_.clear();
  return 0;
}

int TestNode::luaFail(lua_State*) { QUIB_ERROR("Test node %s failed", name_.c_str()); }

int TestNode::luaFire(lua_State* state) {
  std::string function = LuaArgString(state);
  // Argument 3 selects the call: a number (lua_isnumber also accepts a numeric string such as
  // '3'), a table taken as a script object, or nothing.
  if (lua_isnumber(state, 3)) {
    callLuaFunction(function.c_str(), LuaArgNumber(3, state));
  } else if (lua_istable(state, 3)) {
    callLuaFunction(function.c_str(), LuaArgObject<LuaClass>(state, 3));
  } else {
    callLuaFunction(function.c_str());
  }
  return 0;
}

int TestNode::luaHas(lua_State* state) {
  lua_pushboolean(state, hasLuaFunction(LuaArgString(state)));
  return 1;
}

int TestNode::luaNotify(lua_State* state) {
  ScriptCallback callback;
  // lua_toboolean makes nil or a missing argument false.
  callback.own = lua_toboolean(state, 2) != 0;
  // lua_isstring is also true for numbers, so a number in slot 3 is converted and used as the
  // callback name.
  if (lua_isstring(state, 3)) {
    callback.named = true;
    callback.name = lua_tostring(state, 3);
  }
  // Anything but a table, nil included, gives no target.
  LuaClass* target = lua_istable(state, 4) ? LuaArgObject<LuaClass>(state, 4) : nullptr;
  callNamedCallbacks("on_done", callback, target, this);
  return 0;
}

const LuaMethod<TestLeaf> TestLeaf::kLuaMethods[] = {{"leaf_only", &TestLeaf::luaLeafOnly},
                                                     {nullptr, nullptr}};

void TestLeaf::registerLuaMethods(lua_State* state) {
  TestNode::registerLuaMethods(state);
  LuaMethodGroup<TestLeaf>::Register(state);
}

int TestLeaf::luaLeafOnly(lua_State* state) {
  lua_pushstring(state, "leaf");
  return 1;
}

const LuaMethod<TestOther> TestOther::kLuaMethods[] = {{"other", &TestOther::luaOther},
                                                       {nullptr, nullptr}};

TestOther::~TestOther() { DestroyedNodes().push_back("other"); }

void TestOther::registerLuaMethods(lua_State* state) {
  LuaClass::registerLuaMethods(state);
  LuaMethodGroup<TestOther>::Register(state);
}

int TestOther::luaOther(lua_State* state) {
  lua_pushstring(state, "other");
  return 1;
}

void RegisterTestClasses(lua_State* state) {
  RegisterLuaClass<TestNode>(state);
  RegisterLuaClass<TestLeaf>(state);
  RegisterLuaClass<TestOther>(state);
}

}  // namespace quib::test
