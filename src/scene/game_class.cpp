/*
 * Implements the behaviour shared by every scene node: the script method table, reading the
 * settings table, advancing the five transform interpolators, kill and destroy callbacks, the
 * cached world transform, mapping the mouse into a node's frame, and script-scheduled calls. World
 * values are cached behind transform stamps. A parentless node bumps its stamp when it notices its
 * local values changed. A child bumps its stamp each time it recomputes its world values, which it
 * does only when its local values, its parent's stamp or its parent changed. Scripts call setup
 * before finalize_setup, and each refreshes the world transform.
 */
#include "scene/game_class.h"

#include <cmath>
#include <cstring>

#include "scene/interpolation_arg.h"
#include "scene/layer.h"
#include "scene/scene_mouse.h"
#include "script/lua_base.h"

namespace quib {

void Rotate(float& x, float& y, float radians) {
  // Main thread only, like the whole scene tree.
  static float last_radians = 0;
  static float c = 1;  // cos(0)
  static float s = 0;  // sin(0)
  // Compares bits, not values: a NaN angle still matches its cached copy instead of recomputing
  // every call, while -0 and +0 count as different angles (recomputed, with the same result).
  if (std::memcmp(&radians, &last_radians, sizeof radians) != 0) {
    c = std::cos(radians);
    s = std::sin(radians);
    last_radians = radians;
  }
  // Standard rotation; with y pointing down, radians of pi/2 take (1, 0) to (0, 1), a quarter turn
  // clockwise on screen.
  float rx = x * c - y * s;
  float ry = x * s + y * c;
  x = rx;
  y = ry;
}

namespace {

int PushBoolean(lua_State* state, bool value) {
  lua_pushboolean(state, value);
  return 1;
}

// Pushes the values in order and returns how many, which is the result count a Lua C function
// returns.
int PushNumbers(lua_State* state, std::initializer_list<float> values) {
  for (float value : values) lua_pushnumber(state, value);
  return static_cast<int>(values.size());
}

}  // namespace

// Script name to method; the null pair at the end marks where the table stops.
const LuaMethod<GameClass> GameClass::kLuaMethods[] = {
    {"setup", &GameClass::luaSetup},
    {"finalize_setup", &GameClass::luaFinalizeSetup},
    {"set_id", &GameClass::luaSetId},
    {"id", &GameClass::luaId},
    {"set_enabled", &GameClass::luaSetEnabled},
    {"enabled", &GameClass::luaEnabled},
    {"kill", &GameClass::luaKill},
    {"dead", &GameClass::luaDead},
    {"schedule_call", &GameClass::luaScheduleCall},
    {"reschedule_call", &GameClass::luaRescheduleCall},
    {"cancel_scheduled_call", &GameClass::luaCancelScheduledCall},
    {"cancel_all_scheduled_calls", &GameClass::luaCancelAllScheduledCalls},
    {"list_scheduled_calls", &GameClass::luaListScheduledCalls},
    {"mouse_xy", &GameClass::luaMouseXY},
    {"set_x", &GameClass::luaSetX},
    {"set_y", &GameClass::luaSetY},
    {"set_z", &GameClass::luaSetZ},
    {"set_xy", &GameClass::luaSetXY},
    {"set_xyz", &GameClass::luaSetXYZ},
    {"set_angle", &GameClass::luaSetAngle},
    {"set_scale_x", &GameClass::luaSetScaleX},
    {"set_scale_y", &GameClass::luaSetScaleY},
    {"set_scale", &GameClass::luaSetScale},
    {"x", &GameClass::luaX},
    {"y", &GameClass::luaY},
    {"z", &GameClass::luaZ},
    {"xy", &GameClass::luaXY},
    {"xyz", &GameClass::luaXYZ},
    {"angle", &GameClass::luaAngle},
    {"scale_x", &GameClass::luaScaleX},
    {"scale_y", &GameClass::luaScaleY},
    {"x_abs", &GameClass::luaXAbs},
    {"y_abs", &GameClass::luaYAbs},
    {"xy_abs", &GameClass::luaXYAbs},
    {"xyz_abs", &GameClass::luaXYZAbs},
    {"angle_abs", &GameClass::luaAngleAbs},
    {"scale_x_abs", &GameClass::luaScaleXAbs},
    {"scale_y_abs", &GameClass::luaScaleYAbs},
    {"is_x_interpolating", &GameClass::luaIsXInterpolating},
    {"is_y_interpolating", &GameClass::luaIsYInterpolating},
    {"is_angle_interpolating", &GameClass::luaIsAngleInterpolating},
    {"is_scale_x_interpolating", &GameClass::luaIsScaleXInterpolating},
    {"is_scale_y_interpolating", &GameClass::luaIsScaleYInterpolating},
    {nullptr, nullptr},
};

BlockPool& GameClass::SceneNodePool() {
  static auto* pool = new BlockPool();
  return *pool;
}

GameClass::GameClass() = default;
GameClass::~GameClass() = default;

void GameClass::registerLuaMethods(lua_State* state) {
  // The LuaClass methods are registered before this group, and GameObject in turn registers this
  // group before its own.
  LuaClass::registerLuaMethods(state);
  LuaMethodGroup<GameClass>::Register(state);
}

// Only keys present in the table change anything; absent keys keep the current values.
void GameClass::setupFromTable(lua_State* state) {
  if (auto id = LuaTableGetString(state, "id")) id_ = *id;
  if (LuaTableHasBoolean(state, "enabled")) enabled_ = LuaTableGetBoolean(state, "enabled");
  if (auto name = LuaTableGetString(state, "on_kill")) {
    on_kill_.name = *name;
    // A named callback calls that function on the node's layer (see fireCallback).
    on_kill_.named = true;
  }
  if (LuaTableHasNumber(state, "z")) z_ = static_cast<float>(LuaTableGetNumber(state, "z"));
  ApplyInterpolationField(state, "x", x_);
  ApplyInterpolationField(state, "y", y_);
  ApplyInterpolationField(state, "angle", angle_);
  ApplyInterpolationField(state, "scale_x", scale_x_);
  ApplyInterpolationField(state, "scale_y", scale_y_);
  // 'scale' is applied to both channels after scale_x and scale_y, so it is the last write to each
  // when given alongside them.
  ApplyInterpolationField(state, "scale", scale_x_);
  ApplyInterpolationField(state, "scale", scale_y_);
}

void GameClass::finalizeSetup() {
  // The own flags are set only here, so on_kill and on_destroy functions added to the object table
  // after finalize_setup are never called.
  on_kill_.own = hasLuaFunction("on_kill");
  on_destroy_.own = hasLuaFunction("on_destroy");
}

void GameClass::update(float dt) {
  // z is a plain float and is not advanced here.
  x_.update(dt);
  y_.update(dt);
  angle_.update(dt);
  scale_x_.update(dt);
  scale_y_.update(dt);
}

void GameClass::kill() { dead_ = true; }

void GameClass::killWithCallbacks() {
  // A kill from inside on_kill does nothing more.
  if (dead_ || killing_) return;
  // Set before on_kill runs, so a kill from inside the callback returns at the guard above; dead_
  // is set only after the callback.
  killing_ = true;
  fireCallback("on_kill", on_kill_);
  dead_ = true;
}

void GameClass::destroyTree() { fireOnDestroy(); }

void GameClass::fireOnDestroy() {
  if (on_destroy_.own) callLuaFunction("on_destroy");
}

void GameClass::fireCallback(const char* fixed_name, const ScriptCallback& callback) {
  // Nothing to call unless the node has its own function or a name was given; otherwise both go
  // through callNamedCallbacks with this node's callback layer (none for the base class).
  if (!callback.own && !callback.named) return;
  callNamedCallbacks(fixed_name, callback, callbackLayer(), this);
}

namespace {

bool SameBits(const NodeTransform& a, const NodeTransform& b) {
  // Bitwise, so a NaN in a channel does not make the values look changed every frame.
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

void GameClass::setParent(GameClass* parent) {
  parent_ = parent;
  // Forces the next updateWorldTransform to recompute even when the new parent's stamp happens to
  // equal the one last seen.
  world_current_ = false;
  // The effective values now come from elsewhere (world values or local ones).
  ++transform_stamp_;
}

uint32_t GameClass::transformStamp() {
  // A parentless node's effective values are its local ones, so its stamp is bumped lazily here,
  // when a child asks. Example: a root moves from x 0 to 5, and the child's next
  // updateWorldTransform calls this, the stamp goes from 3 to 4, and the child, having seen 3,
  // recomputes.
  if (!parent_) {
    NodeTransform local = localTransform();
    if (!SameBits(local, stamped_local_)) {
      stamped_local_ = local;
      ++transform_stamp_;
    }
  }
  return transform_stamp_;
}

void GameClass::updateWorldTransform() {
  // Without a parent the effective values are the local ones and the stamp is kept by
  // transformStamp.
  if (!parent_) return;
  // Asked first so a change in the parent's local values is counted before the comparison below.
  uint32_t parent_stamp = parent_->transformStamp();
  NodeTransform local = localTransform();
  if (world_current_ && parent_stamp == parent_stamp_seen_ && SameBits(local, stamped_local_)) {
    return;
  }
  stamped_local_ = local;
  parent_stamp_seen_ = parent_stamp;
  world_current_ = true;
  ++transform_stamp_;
  // Reads the parent's effective values as they stand; this does not update the parent's own world
  // values, so a parent that has a parent should be updated first.
  NodeTransform p = parent_->effectiveTransform();
  // Scale the local offset by the parent's scale, turn it by the parent's angle, then add the
  // parent's position. Example: parent at (100, 50), angle 90, scale 2; child local (10, 0)
  // becomes (20, 0), then (0, 20), then world (100, 70).
  world_.x = local.x * p.scale_x;
  world_.y = local.y * p.scale_y;
  world_.scale_x = local.scale_x * p.scale_x;
  world_.scale_y = local.scale_y * p.scale_y;
  Rotate(world_.x, world_.y, p.angle * kDegreesToRadians);
  // Angles are in degrees and add; they are converted only for Rotate.
  world_.angle = local.angle + p.angle;
  world_.x += p.x;
  world_.y += p.y;
}

void GameClass::mouseToLocal(float& x, float& y) const {
  SceneMouse mouse = TheSceneMouse();
  NodeTransform t = effectiveTransform();
  // Undoes the forward transform in reverse order: remove the position, turn back by the angle,
  // then divide out the scale.
  float dx = mouse.x - t.x;
  float dy = mouse.y - t.y;
  Rotate(dx, dy, -t.angle * kDegreesToRadians);
  dx /= t.scale_x;
  dy /= t.scale_y;
  // Rounds halves up: 2.5 becomes 3 and -2.5 becomes -2.
  x = std::floor(dx + 0.5f);
  y = std::floor(dy + 0.5f);
}

void GameClass::updateScheduledCalls(float dt) {
  if (scheduled_.empty()) return;
  // The lambda tells scheduled_ whether a call is finished: true only when the Lua function
  // returns the boolean true; a node not bound to Lua answers false.
  scheduled_.update(dt, [this](const std::string& name) {
    if (!isLuaBound()) return false;
    lua_State* state = L;
    // Room for the object, the name and the looked-up function.
    if (!lua_checkstack(state, 4)) QUIB_ERROR("Lua stack overflow");
    pushLuaObject(state);
    lua_pushstring(state, name.c_str());
    // Raw lookup on the object, without metamethods; lua_insert then leaves the function below the
    // object, so the call passes the object as its only argument and keeps one result.
    lua_rawget(state, -2);
    lua_insert(state, -2);
    LuaCallProtected(1, 1, "GameClass::updateScheduledCalls", __FILE__, __LINE__);
    bool done = lua_type(state, -1) == LUA_TBOOLEAN && lua_toboolean(state, -1);
    lua_pop(state, 1);
    return done;
  });
}

// Script methods.

int GameClass::luaSetup(lua_State* state) {
  // Pads a missing settings argument with nil so index 2 exists, then copies it to the top, where
  // setupFromTable reads.
  if (lua_gettop(state) < 2) lua_settop(state, 2);
  lua_pushvalue(state, 2);
  {
    // The classes read some thirty keys; a settings table names a few.
    LuaSettingsKeys present(state, -1);
    setupFromTable(state);
  }
  lua_pop(state, 1);
  // Values read from the table take effect in the world values at once.
  updateWorldTransform();
  return 0;
}

int GameClass::luaFinalizeSetup(lua_State*) {
  finalizeSetup();
  updateWorldTransform();
  return 0;
}

int GameClass::luaSetId(lua_State* state) {
  id_ = LuaArgString(state);
  return 0;
}

int GameClass::luaId(lua_State* state) {
  lua_pushlstring(state, id_.data(), id_.size());
  return 1;
}

int GameClass::luaSetEnabled(lua_State* state) {
  enabled_ = LuaArgBoolean(state);
  return 0;
}

int GameClass::luaEnabled(lua_State* state) { return PushBoolean(state, enabled_); }

int GameClass::luaKill(lua_State*) {
  kill();
  return 0;
}

int GameClass::luaDead(lua_State* state) { return PushBoolean(state, dead_); }

int GameClass::luaScheduleCall(lua_State* state) {
  std::string name = LuaArgString(state);
  float time = LuaArgNumber(3, state);
  // Loops only for the boolean true; nil, numbers and other values mean a single call.
  bool loop = lua_type(state, 4) == LUA_TBOOLEAN && lua_toboolean(state, 4);
  scheduled_.schedule(name, time, loop);
  return 0;
}

int GameClass::luaRescheduleCall(lua_State* state) {
  std::string name = LuaArgString(state);
  scheduled_.reschedule(name, LuaArgNumber(3, state));
  return 0;
}

int GameClass::luaCancelScheduledCall(lua_State* state) {
  scheduled_.cancel(LuaArgString(state));
  return 0;
}

int GameClass::luaCancelAllScheduledCalls(lua_State*) {
  scheduled_.cancelAll();
  return 0;
}

int GameClass::luaListScheduledCalls(lua_State* state) {
  lua_newtable(state);
  int index = 1;
  for (const ScheduledCall* call : scheduled_.list()) {
    lua_newtable(state);
    lua_pushstring(state, call->function_name.c_str());
    lua_setfield(state, -2, "function_name");
    // time_left is what remains of the current run: total minus elapsed.
    lua_pushnumber(state, call->total - call->elapsed);
    lua_setfield(state, -2, "time_left");
    lua_pushboolean(state, call->loop);
    lua_setfield(state, -2, "loop");
    lua_pushnumber(state, call->total);
    lua_setfield(state, -2, "total_time");
    lua_rawseti(state, -2, index++);
  }
  return 1;
}

int GameClass::luaMouseXY(lua_State* state) {
  float x = 0;
  float y = 0;
  mouseToLocal(x, y);
  return PushNumbers(state, {x, y});
}

int GameClass::luaSetX(lua_State* state) {
  ApplyInterpolationArg(state, 2, x_);
  return 0;
}

int GameClass::luaSetY(lua_State* state) {
  ApplyInterpolationArg(state, 2, y_);
  return 0;
}

int GameClass::luaSetZ(lua_State* state) {
  z_ = LuaArgNumber(2, state);
  return 0;
}

int GameClass::luaSetXY(lua_State* state) {
  ApplyInterpolationArg(state, 2, x_);
  ApplyInterpolationArg(state, 3, y_);
  return 0;
}

int GameClass::luaSetXYZ(lua_State* state) {
  // The required z is checked before anything changes.
  float z = LuaArgNumber(4, state);
  ApplyInterpolationArg(state, 2, x_);
  ApplyInterpolationArg(state, 3, y_);
  z_ = z;
  return 0;
}

int GameClass::luaSetAngle(lua_State* state) {
  ApplyInterpolationArg(state, 2, angle_);
  return 0;
}

int GameClass::luaSetScaleX(lua_State* state) {
  ApplyInterpolationArg(state, 2, scale_x_);
  return 0;
}

int GameClass::luaSetScaleY(lua_State* state) {
  ApplyInterpolationArg(state, 2, scale_y_);
  return 0;
}

int GameClass::luaSetScale(lua_State* state) {
  ApplyInterpolationArg(state, 2, scale_x_);
  // The same argument 2 goes to both scale channels.
  ApplyInterpolationArg(state, 2, scale_y_);
  return 0;
}

// Local getters report the interpolators' current values.
int GameClass::luaX(lua_State* state) { return PushNumbers(state, {x_.value()}); }
int GameClass::luaY(lua_State* state) { return PushNumbers(state, {y_.value()}); }
int GameClass::luaZ(lua_State* state) { return PushNumbers(state, {z_}); }
int GameClass::luaXY(lua_State* state) { return PushNumbers(state, {x_.value(), y_.value()}); }
int GameClass::luaXYZ(lua_State* state) { return PushNumbers(state, {x_.value(), y_.value(), z_}); }
int GameClass::luaAngle(lua_State* state) { return PushNumbers(state, {angle_.value()}); }
int GameClass::luaScaleX(lua_State* state) { return PushNumbers(state, {scale_x_.value()}); }
int GameClass::luaScaleY(lua_State* state) { return PushNumbers(state, {scale_y_.value()}); }
// The _abs getters read world_ as last computed by updateWorldTransform; they do not recompute it.
int GameClass::luaXAbs(lua_State* state) { return PushNumbers(state, {world_.x}); }
int GameClass::luaYAbs(lua_State* state) { return PushNumbers(state, {world_.y}); }
int GameClass::luaXYAbs(lua_State* state) { return PushNumbers(state, {world_.x, world_.y}); }
int GameClass::luaXYZAbs(lua_State* state) { return PushNumbers(state, {world_.x, world_.y, z_}); }
int GameClass::luaAngleAbs(lua_State* state) { return PushNumbers(state, {world_.angle}); }
int GameClass::luaScaleXAbs(lua_State* state) { return PushNumbers(state, {world_.scale_x}); }
int GameClass::luaScaleYAbs(lua_State* state) { return PushNumbers(state, {world_.scale_y}); }
int GameClass::luaIsXInterpolating(lua_State* state) {
  return PushBoolean(state, x_.isInterpolating());
}
int GameClass::luaIsYInterpolating(lua_State* state) {
  return PushBoolean(state, y_.isInterpolating());
}
int GameClass::luaIsAngleInterpolating(lua_State* state) {
  return PushBoolean(state, angle_.isInterpolating());
}
int GameClass::luaIsScaleXInterpolating(lua_State* state) {
  return PushBoolean(state, scale_x_.isInterpolating());
}
int GameClass::luaIsScaleYInterpolating(lua_State* state) {
  return PushBoolean(state, scale_y_.isInterpolating());
}

}  // namespace quib
