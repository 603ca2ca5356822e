// The class binding: object tables, ownership, the class check and fatal method errors.
#include <gtest/gtest.h>

#include <string>

#include "diag/log.h"
#include "script/lua_base.h"
#include "script/lua_bound.h"
#include "script/lua_guard.h"
#include "script/lua_test_support.h"
#include "script/test_node.h"

namespace quib::test {
namespace {

constexpr char kWrongArgument[] = "Wrong argument for function";

class LuaBoundTest : public LuaTest {
 protected:
  void SetUp() override {
    LuaTest::SetUp();
    DestroyedNodes().clear();
    RegisterTestClasses(state_);
  }

  void FullCollect() { lua_gc(state_, LUA_GCCOLLECT, 0); }

  // The native object behind the global's object table.
  TestNode* NodeOf(const char* global) {
    lua_getglobal(state_, global);
    LuaClass* object = LuaToObject(state_, -1);
    lua_pop(state_, 1);
    return dynamic_cast<TestNode*>(object);
  }

  // Runs code that must end the engine; returns the log it produced.
  std::string RunFatal(const std::string& code) {
    EXPECT_THROW(Run(code), ErrorException) << code;
    EXPECT_FALSE(LuaFatalPending());
    return LogText();
  }
};

TEST_F(LuaBoundTest, ConstructorIgnoresArgumentsAndStoresMethodsOnTheTable) {
  Run("a = TestNode(1, 2) a:set_name('a') a:set_value(3)");
  EXPECT_EQ(Eval("a:name() .. ' ' .. a:value()"), "a 3");
  // A plain table: no metatable, the methods are its own fields, field 0 a userdata.
  EXPECT_EQ(Eval("getmetatable(a) == nil and rawget(a, 'value') ~= nil and type(a[0])"),
            "userdata");
}

TEST_F(LuaBoundTest, PushLuaObjectGivesTheSameTableEveryTime) {
  Run("parent = TestNode() child = TestNode() child:set_name('c') parent:attach(child)");
  TestNode* child = NodeOf("child");
  ASSERT_NE(child, nullptr);
  child->pushLuaObject(state_);
  child->pushLuaObject(state_);
  lua_getglobal(state_, "child");
  EXPECT_TRUE(lua_rawequal(state_, -1, -2));
  EXPECT_TRUE(lua_rawequal(state_, -2, -3));
  lua_pop(state_, 3);
  // Engine lookups hand back the identical table too.
  EXPECT_EQ(Eval("parent:child('c') == child"), "true");
}

TEST_F(LuaBoundTest, MissingObjectIsNilNotNothing) {
  Run("n = TestNode() count = select('#', n:child('none')) owner = n:owner()");
  EXPECT_EQ(Eval("count"), "1");
  EXPECT_EQ(Eval("owner"), "nil");
  // An unbound (script-owned) object has no table the engine can hand out.
  Run("loose = TestNode()");
  TestNode* loose = NodeOf("loose");
  int top = lua_gettop(state_);
  loose->pushLuaObject(state_);
  EXPECT_EQ(lua_gettop(state_), top + 1);
  EXPECT_TRUE(lua_isnil(state_, -1));
  lua_pop(state_, 1);
}

TEST_F(LuaBoundTest, FinalizerDeletesAnUnattachedObjectButNotAnAttachedOne) {
  Run("parent = TestNode() parent:set_name('parent')"
      "do local c = TestNode() c:set_name('attached') parent:attach(c) end "
      "do local l = TestNode() l:set_name('loose') end");
  FullCollect();
  EXPECT_TRUE(WasDestroyed("loose"));
  EXPECT_FALSE(WasDestroyed("attached"));
  // The attached child is still the engine's, with its table kept alive by the binding.
  EXPECT_EQ(Eval("parent:child('attached'):name()"), "attached");

  // Dropping the parent finalizes it, and its destructor deletes the child.
  Run("parent = nil");
  FullCollect();
  EXPECT_TRUE(WasDestroyed("parent"));
  EXPECT_TRUE(WasDestroyed("attached"));
}

TEST_F(LuaBoundTest, DeletedObjectLeavesZeroAndItsMethodsReportFatally) {
  Run("parent = TestNode() child = TestNode() parent:attach(child)"
      "saved = child[0] parent:remove_children()");
  EXPECT_EQ(Eval("child[0]"), "0");
  std::string log = RunFatal("child:value()");
  EXPECT_NE(log.find("Trying to call method 'value' from a deleted C++ object of TestNode type"),
            std::string::npos)
      << log;
}

TEST_F(LuaBoundTest, KeptCopyOfTheUserdataDoesNotReachTheDeletedObject) {
  // A script that kept the userdata and puts it back after the deletion must still get the
  // report, not a call on freed memory.
  Run("parent = TestNode() child = TestNode() parent:attach(child)"
      "saved = child[0] child[0] = nil parent:remove_children()");
  std::string log = RunFatal("child[0] = saved child:value()");
  EXPECT_NE(log.find("deleted C++ object of TestNode type"), std::string::npos) << log;
}

TEST_F(LuaBoundTest, KeptUserdataStaysDeletedWhenANewObjectTakesItsPlace) {
  // The engine reuses the places of deleted objects; an old block must not name the new one.
  Run("parent = TestNode() child = TestNode() parent:attach(child)"
      "saved = child[0] parent:remove_children()"
      "for i = 1, 3 do local n = TestNode() n:set_name('new' .. i) parent:attach(n) end");
  EXPECT_EQ(Eval("parent:child('new1'):name() .. parent:child('new3'):name()"), "new1new3");
  std::string log = RunFatal("child[0] = saved child:set_name('old')");
  EXPECT_NE(log.find("Trying to call method 'set_name' from a deleted C++ object of TestNode"),
            std::string::npos)
      << log;
}

TEST_F(LuaBoundTest, DeletedReportNamesTheGroupOfTheMethod) {
  // A base-group method called on a deleted derived object names the base group's class.
  Run("parent = TestNode() leaf = TestLeaf() parent:attach(leaf) parent:remove_children()");
  std::string log = RunFatal("leaf:value()");
  EXPECT_NE(log.find("method 'value' from a deleted C++ object of TestNode type"),
            std::string::npos);
}

TEST_F(LuaBoundTest, ObjectsOfAClassShareOneClosurePerMethod) {
  Run("a = TestNode() b = TestNode() leaf = TestLeaf() other_leaf = TestLeaf() "
      "a:set_name('a') b:set_name('b')");
  // The same function in every object of a class, one per method.
  EXPECT_EQ(Eval("rawequal(a.value, b.value) and rawequal(a.set_name, b.set_name)"), "true");
  EXPECT_EQ(Eval("rawequal(leaf.leaf_only, other_leaf.leaf_only)"), "true");
  EXPECT_EQ(Eval("rawequal(a.value, a.name)"), "false");
  // The closure acts on the table it is called with, not on the one it was read from.
  EXPECT_EQ(Eval("a.name(b) .. b.name(a)"), "ba");
  // Every method is still a plain field of each table, with field 0 and nothing else.
  Run("function fields(t) local n = 0 for _ in pairs(t) do n = n + 1 end return n end");
  EXPECT_EQ(Eval("fields(a) == fields(b) and fields(leaf) == fields(a) + 1"), "true");
  EXPECT_EQ(Eval("tostring(getmetatable(a) == nil and getmetatable(leaf) == nil)"), "true");
  // A script replacing a method on one object leaves the others alone.
  Run("function a:name() return 'replaced' end");
  EXPECT_EQ(Eval("a:name() .. ' ' .. b:name()"), "replaced b");
}

// Every entry of a group has a C function of its own; its closure still carries its entry
// index as its only upvalue, and each runs its own method.
TEST_F(LuaBoundTest, EachMethodClosureKeepsItsEntryIndexAndRunsItsOwnMethod) {
  Run("a = TestNode() leaf = TestLeaf() a:set_name('n') a:set_value(7)");
  // Scripts cannot read a C function's upvalues; the C API can.
  auto upvalues = [this](const char* object, const char* method) {
    lua_getfield(state_, LUA_GLOBALSINDEX, object);
    lua_getfield(state_, -1, method);
    std::string seen;
    for (int i = 1; lua_getupvalue(state_, -1, i); ++i) {
      seen += (seen.empty() ? "" : ",") + std::to_string(lua_tointeger(state_, -1));
      lua_pop(state_, 1);
    }
    lua_pop(state_, 2);
    return seen;
  };
  EXPECT_EQ(upvalues("a", "set_name"), "0");
  EXPECT_EQ(upvalues("a", "name"), "1");
  EXPECT_EQ(upvalues("a", "value"), "5");
  EXPECT_EQ(upvalues("leaf", "leaf_only"), "0");
  EXPECT_EQ(Eval("a:name() .. ' ' .. a:value() .. ' ' .. leaf:leaf_only() .. ' ' .. "
                 "tostring(rawequal(leaf.set_name, a.set_name))"),
            "n 7 leaf false");
}

TEST_F(LuaBoundTest, SharedClosuresReportTheDeletedObjectWithTheirGroup) {
  // The closures of a live object called on a deleted one: each names its own group.
  Run("parent = TestNode() gone = TestLeaf() parent:attach(gone) parent:remove_children() "
      "live = TestLeaf()");
  EXPECT_EQ(Eval("rawequal(live.value, gone.value)"), "true");
  std::string log = RunFatal("live.value(gone)");
  EXPECT_NE(log.find("method 'value' from a deleted C++ object of TestNode type"),
            std::string::npos)
      << log;
  size_t before = LogText().size();
  log = RunFatal("live.leaf_only(gone)");
  EXPECT_NE(log.find("method 'leaf_only' from a deleted C++ object of TestLeaf type", before),
            std::string::npos)
      << log;
  // The live object is untouched.
  EXPECT_EQ(Eval("live:leaf_only()"), "leaf");
}

TEST_F(LuaBoundTest, ClassCheckRefusesForeignFieldZero) {
  struct Case {
    const char* what;
    const char* setup;
  };
  const Case cases[] = {
      {"another class's object", "n = TestNode() n[0] = TestOther()[0]"},
      {"a light userdata", "n = TestNode() n[0] = light"},
      {"a foreign full userdata", "n = TestNode() n[0] = newproxy()"},
      {"a null light userdata", "n = TestNode() n[0] = null_light"},
      {"a foreign userdata of the block's size", "n = TestNode() n[0] = same_size"},
  };
  lua_pushlightuserdata(state_, state_);
  lua_setglobal(state_, "light");
  lua_pushlightuserdata(state_, nullptr);
  lua_setglobal(state_, "null_light");
  auto* same_size = static_cast<LuaObjectBlock*>(lua_newuserdata(state_, sizeof(LuaObjectBlock)));
  *same_size = LuaObjectBlock{kLuaObjectTag + 1, 1};
  lua_setglobal(state_, "same_size");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Run(c.setup);
    std::string before = LogText();
    std::string log = RunFatal("n:set_value(1)");
    EXPECT_NE(log.find(kWrongArgument, before.size()), std::string::npos) << log;
    // The light userdata case must not have been taken for a deleted object either.
    EXPECT_EQ(log.find("deleted C++ object", before.size()), std::string::npos);
  }
}

TEST_F(LuaBoundTest, DerivedClassPassesTheCheckOfBaseGroups) {
  Run("leaf = TestLeaf() leaf:set_value(4)");
  EXPECT_EQ(Eval("leaf:leaf_only() .. leaf:value()"), "leaf4");
  // A base object carried into a derived group is refused.
  Run("leaf2 = TestLeaf() leaf2[0] = TestNode()[0]");
  std::string log = RunFatal("leaf2:leaf_only()");
  EXPECT_NE(log.find(kWrongArgument), std::string::npos);
}

TEST_F(LuaBoundTest, MethodCalledWithDotRaisesLuasIndexingError) {
  std::string log = RunFatal("n = TestNode() n.value(5)");
  EXPECT_NE(log.find("attempt to index"), std::string::npos) << log;
}

TEST_F(LuaBoundTest, AttachRefusesASecondParentAndCycles) {
  struct Case {
    const char* what;
    const char* code;
    const char* message;
  };
  const Case cases[] = {
      {"same parent twice", "p = TestNode() c = TestNode() p:attach(c) p:attach(c)",
       "already has a parent"},
      {"another parent", "p = TestNode() q = TestNode() c = TestNode() p:attach(c) q:attach(c)",
       "already has a parent"},
      {"under itself", "p = TestNode() p:attach(p)", "under itself or its own descendant"},
      {"under its descendant",
       "a = TestNode() b = TestNode() c = TestNode() a:attach(b) b:attach(c) c:attach(a)",
       "under itself or its own descendant"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string before = LogText();
    std::string log = RunFatal(c.code);
    EXPECT_NE(log.find(c.message, before.size()), std::string::npos) << log;
  }
  // The refused objects kept their places: c is still b's, and a stays a script-owned root.
  EXPECT_EQ(Eval("c:owner() == b and a:owner() == nil and a:child('node') == b"), "true");
}

TEST_F(LuaBoundTest, ArgumentReaders) {
  struct Case {
    const char* call;
    const char* result;  // nullptr: the call is fatal with "Wrong argument for function"
  };
  const Case cases[] = {
      {"n:set_value(2.5) return n:value()", "2.5"},
      {"n:set_value('7') return n:value()", "7"},
      {"n:set_value('x')", nullptr},
      {"n:set_value({})", nullptr},
      {"n:set_value()", nullptr},
      {"n:set_opt_value('3') return n:value()", "3"},
      {"n:set_opt_value('x') return n:value()", "-1"},
      {"n:set_opt_value() return n:value()", "-1"},
      {"n:set_name('abc') return n:name()", "abc"},
      {"n:set_name(12) return n:name()", "12"},
      {"n:set_name({})", nullptr},
      {"n:set_name(true)", nullptr},
      {"n:set_flag(true) return n:flag()", "true"},
      {"n:set_flag(false) return n:flag()", "false"},
      {"n:set_flag(1)", nullptr},
      {"n:set_flag(nil)", nullptr},
  };
  Run("n = TestNode()");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    std::string code = std::string("function probe() ") + c.call + " end";
    Run(code);
    if (c.result) {
      EXPECT_EQ(Eval("probe()"), c.result);
    } else {
      std::string before = LogText();
      std::string log = RunFatal("probe()");
      EXPECT_NE(log.find(kWrongArgument, before.size()), std::string::npos) << log;
    }
  }
}

TEST_F(LuaBoundTest, FatalErrorInAMethodEndsWithExactlyOneReport) {
  Run("n = TestNode() n:set_name('boom') function callback() n:fail() end");
  lua_getglobal(state_, "callback");
  int top = lua_gettop(state_) - 1;
  EXPECT_THROW(LuaCallProtected(0, 0, "LuaUpdate", "lua_bound_test.cpp", 1), ErrorException);
  EXPECT_EQ(lua_gettop(state_), top);
  EXPECT_EQ(LogCount("ERROR AT"), 1) << LogText();
  EXPECT_EQ(LogCount("Test node boom failed"), 1);
  EXPECT_EQ(LogCount("LUA ERROR"), 0);
  // The state goes on working and closes cleanly (finalizers included) in TearDown.
  EXPECT_EQ(Eval("n:name()"), "boom");
}

TEST_F(LuaBoundTest, FatalErrorSwallowedByPcallStillEndsTheCallback) {
  Run("n = TestNode() n:set_name('swallowed')");
  std::string code =
      "local ok = pcall(n.fail, n) "
      "after_pcall = ok "
      // The engine refuses to run anything more for this script.
      "local ok2 = pcall(n.value, n) "
      "second = ok2";
  EXPECT_THROW(Run(code), ErrorException);
  EXPECT_EQ(Eval("after_pcall"), "false");
  EXPECT_EQ(Eval("second"), "false");
  EXPECT_EQ(LogCount("ERROR AT"), 1) << LogText();
}

TEST_F(LuaBoundTest, FatalErrorInANestedCallbackIsReportedOnce) {
  // Engine code inside a method calls back into the script, which fails in another method.
  Run("p = TestNode() n = TestNode() p:attach(n) n:set_name('inner') "
      "function n:on_event() self:fail() end");
  EXPECT_THROW(Run("n:fire('on_event')"), ErrorException);
  EXPECT_EQ(LogCount("ERROR AT"), 1) << LogText();
  // A script error (not a method's) in the nested callback: one report, from the inner call.
  Run("function n:on_event() error('nested boom') end");
  std::string before = LogText();
  EXPECT_THROW(Run("n:fire('on_event')"), ErrorException);
  std::string log = LogText().substr(before.size());
  EXPECT_NE(log.find("[C source]: LuaClass::callLuaFunction"), std::string::npos) << log;
  EXPECT_NE(log.find("nested boom"), std::string::npos);
  EXPECT_EQ(LogCount("ERROR AT"), 2);
}

TEST_F(LuaBoundTest, CallbacksUseTheMainStateEvenFromACoroutine) {
  Run("parent = TestNode() node = TestNode() parent:attach(node) calls = {} "
      "function node:on_tick(x) calls[#calls + 1] = x end "
      "co = coroutine.create(function() node:fire('on_tick', 1) coroutine.yield() "
      "node:fire('on_tick', 2) end) "
      "coroutine.resume(co) coroutine.resume(co) co = nil");
  FullCollect();
  // The coroutine is gone; the engine still reaches the node's table.
  TestNode* node = NodeOf("node");
  ASSERT_NE(node, nullptr);
  int top = lua_gettop(state_);
  node->callLuaFunction("on_tick", 3.0f);
  EXPECT_EQ(lua_gettop(state_), top);
  EXPECT_EQ(Eval("table.concat(calls, ',')"), "1,2,3");
  EXPECT_TRUE(node->hasLuaFunction("on_tick"));
  EXPECT_FALSE(node->hasLuaFunction("missing"));
}

TEST_F(LuaBoundTest, CallLuaFunctionPassesTheOtherObjectsTableOrNil) {
  Run("parent = TestNode() a = TestNode() b = TestNode() loose = TestNode() "
      "parent:attach(a) parent:attach(b) "
      "function a:on_meet(other) got = other end");
  Run("a:fire('on_meet', b)");
  EXPECT_EQ(Eval("got == b"), "true");
  Run("a:fire('on_meet', loose)");
  EXPECT_EQ(Eval("got"), "nil");
}

TEST_F(LuaBoundTest, UnboundObjectsMakeNoScriptCalls) {
  Run("n = TestNode() function n:on_x() called = true end n:fire('on_x')");
  EXPECT_EQ(Eval("called"), "nil");
  EXPECT_EQ(Eval("n:has('on_x')"), "false");
}

TEST_F(LuaBoundTest, NamedCallbacksSurviveASenderDeletedByItsOwnCallback) {
  Run("root = TestNode() layer = TestNode() holder = TestNode() sender = TestNode() "
      "root:attach(layer) root:attach(holder) holder:attach(sender) log = {} "
      "function sender:on_done() log[#log + 1] = 'own' holder:remove_children() end "
      "function layer.on_named(l, s) log[#log + 1] = 'named ' .. tostring(l == layer) .. ' ' "
      ".. tostring(s == sender) .. ' ' .. tostring(s[0]) end");
  Run("sender:notify(true, 'on_named', layer)");
  EXPECT_EQ(Eval("table.concat(log, ';')"), "own;named true true 0");
}

TEST_F(LuaBoundTest, CallingTheFinalizerByHandCannotFreeAnEngineObject) {
  Run("parent = TestNode() child = TestNode() child:set_name('kept') parent:attach(child) "
      "gc = getmetatable(TestNode()[0]).__gc "
      "gc(child[0]) gc(TestOther()[0])");
  EXPECT_FALSE(WasDestroyed("kept"));
  EXPECT_FALSE(WasDestroyed("other"));
  EXPECT_EQ(Eval("child:name()"), "kept");
  // On its own script-owned object it deletes once; the methods then report it deleted.
  Run("loose = TestNode() loose:set_name('forced') gc(loose[0]) gc(loose[0])");
  EXPECT_TRUE(WasDestroyed("forced"));
  std::string log = RunFatal("loose:name()");
  EXPECT_NE(log.find("deleted C++ object of TestNode type"), std::string::npos);
}

// A script with the debug library removes every anchor of an attached object (its binding,
// the anchor of its userdata, field 0) and lets the collector free the userdata; deleting the
// object afterwards must not write into the freed block.
TEST_F(LuaBoundTest, AttachedObjectWhoseAnchorsAScriptRemovedIsDeletedSafely) {
  Run(R"(
    parent = TestNode() child = TestNode() child:set_name('orphan') parent:attach(child)
    local ud = child[0]
    local registry = debug.getregistry()
    for key, value in pairs(registry) do
      if value == child then registry[key] = nil end
      if type(value) == 'table' then
        for inner, held in pairs(value) do
          if held == ud then value[inner] = nil end
        end
      end
    end
    child[0] = nil
    ud = nil
    collectgarbage() collectgarbage()
    parent:remove_children()
  )");
  EXPECT_TRUE(WasDestroyed("orphan"));
  EXPECT_EQ(Eval("parent:child('orphan')"), "nil");
}

// A copy of the userdata kept by the script while its anchors are removed still reads as
// deleted once the engine deleted the object.
TEST_F(LuaBoundTest, KeptUserdataOfAnObjectWithoutAnchorsReadsAsDeleted) {
  Run(R"(
    parent = TestNode() child = TestNode() child:set_name('kept') parent:attach(child)
    kept = child[0]
    local registry = debug.getregistry()
    for key, value in pairs(registry) do
      if value == child then registry[key] = nil end
    end
    parent:remove_children()
    copy = {[0] = kept, name = child.name}
  )");
  EXPECT_TRUE(WasDestroyed("kept"));
  std::string log = RunFatal("copy:name()");
  EXPECT_NE(log.find("deleted C++ object of TestNode type"), std::string::npos);
}

// destroyed(name): whether the test node of that name was deleted so far.
int LuaDestroyed(lua_State* state) {
  lua_pushboolean(state, WasDestroyed(luaL_checkstring(state, 1)));
  return 1;
}

// The object of a running method outlives a callback that drops the last reference to it;
// the collector deletes it once the method returned.
TEST_F(LuaBoundTest, MethodKeepsItsObjectAliveWhileACallbackDropsIt) {
  lua_register(state_, "destroyed", LuaDestroyed);
  Run(R"(
    root = TestNode() root:set_name('root') leaf = TestNode() leaf:set_name('leaf')
    root:attach(leaf)
    function leaf.on_drop()
      root[0] = nil root = nil collectgarbage() collectgarbage()
      during = destroyed('root')
    end
    local r = root
    r:notify(false, 'on_drop', leaf)
    r = nil
    collectgarbage() collectgarbage()
    after = destroyed('root')
  )");
  EXPECT_EQ(Eval("during"), "false");
  EXPECT_EQ(Eval("after"), "true");
  EXPECT_TRUE(WasDestroyed("leaf"));
}

// Results and arguments pass through the anchoring closure unchanged, however many.
TEST_F(LuaBoundTest, MethodSeesExactlyItsOwnArgumentsAndReturnsItsResults) {
  Run("n = TestNode() n:set_opt_value() a = n:value() n:set_opt_value(5, 6, 7) b = n:value() "
      "count = select('#', n:name())");
  EXPECT_EQ(Eval("a"), "-1");
  EXPECT_EQ(Eval("b"), "5");
  EXPECT_EQ(Eval("count"), "1");
}

TEST_F(LuaBoundTest, ClosingTheStateDeletesScriptOwnedTreesWhileUnbindingChildren) {
  Run("root = TestNode() root:set_name('root') a = TestNode() a:set_name('a') "
      "root:attach(a) b = TestLeaf() b:set_name('b') a:attach(b)");
  LuaCloseState();
  EXPECT_TRUE(WasDestroyed("root"));
  EXPECT_TRUE(WasDestroyed("a"));
  EXPECT_TRUE(WasDestroyed("b"));
  EXPECT_EQ(TheLuaState(), nullptr);
}

}  // namespace
}  // namespace quib::test
