#include "script/lua_api_collision_mask.h"

#include <cstring>

#include "scene/collision_mask.h"
#include "script/lua_api_args.h"
#include "script/lua_base.h"
#include "script/lua_guard.h"
#include "script/script_handles.h"

namespace quib {
namespace {

// "alpha", "blue" and "green" exactly; anything else is red.
int ChannelArg(lua_State* state, int index) {
  const char* name = lua_type(state, index) == LUA_TSTRING ? lua_tostring(state, index) : nullptr;
  if (!name) return kMaskRed;
  if (std::strcmp(name, "alpha") == 0) return kMaskAlpha;
  if (std::strcmp(name, "blue") == 0) return kMaskBlue;
  if (std::strcmp(name, "green") == 0) return kMaskGreen;
  return kMaskRed;
}

// The live handle at index; a Lua error naming the function for nil or a stale handle.
CollisionMaskHandle* HandleArg(lua_State* state, int index, const char* function) {
  return static_cast<CollisionMaskHandle*>(
      LuaHandleArg(state, index, ScriptHandleKind::kCollisionMask, function, "the mask"));
}

// gfx_collision_mask_load (file, pivot x, pivot y, channel) -> handle. A negative (or absent)
// pivot coordinate is half the mask's size.
int ScriptCollisionMaskLoad(lua_State* state) {
  const char* file = ApiArgString(state, 1);
  float pivot_x = static_cast<float>(ApiArgOptNumber(state, 2, -1));
  float pivot_y = static_cast<float>(ApiArgOptNumber(state, 3, -1));
  CollisionMaskHandle* handle =
      NewScriptMaskHandle(file ? file : "", ChannelArg(state, 4), pivot_x, pivot_y);
  if (!handle) LuaRaiseError(state, "Can't load collision mask from %s", file ? file : "");
  void* script_handle = TheScriptHandles().add(ScriptHandleKind::kCollisionMask, handle);
  if (!script_handle) {
    ReleaseScriptMaskHandle(handle);
    LuaRaiseError(state, "Can't load collision mask from %s", file ? file : "");
  }
  lua_pushlightuserdata(state, script_handle);
  return 1;
}

// gfx_collision_mask_release (handle): gives back the handle's hold of the mask.
int ScriptCollisionMaskRelease(lua_State* state) {
  HandleArg(state, 1, "gfx_collision_mask_release");
  ReleaseScriptMaskHandle(static_cast<CollisionMaskHandle*>(
      TheScriptHandles().remove(lua_touserdata(state, 1), ScriptHandleKind::kCollisionMask)));
  return 0;
}

// gfx_collision_mask_size (handle) -> width, height in pixels.
int ScriptCollisionMaskSize(lua_State* state) {
  CollisionMaskHandle* handle = HandleArg(state, 1, "gfx_collision_mask_size");
  lua_pushnumber(state, handle->mask->width);
  lua_pushnumber(state, handle->mask->height);
  return 2;
}

// gfx_collision_mask_test (x, y, handle, mask x, mask y, angle, scale x, scale y) -> whether
// the point hits a set pixel of the mask placed by its pivot at (mask x, mask y).
int ScriptCollisionMaskTest(lua_State* state) {
  float x = static_cast<float>(ApiArgNumber(state, 1));
  float y = static_cast<float>(ApiArgNumber(state, 2));
  CollisionMaskHandle* handle = HandleArg(state, 3, "gfx_collision_mask_test");
  float mask_x = static_cast<float>(ApiArgNumber(state, 4));
  float mask_y = static_cast<float>(ApiArgNumber(state, 5));
  float angle = static_cast<float>(ApiArgOptNumber(state, 6, 0));
  float scale_x = static_cast<float>(ApiArgOptNumber(state, 7, 1));
  float scale_y = static_cast<float>(ApiArgOptNumber(state, 8, 1));
  lua_pushboolean(state, TestCollisionMask(handle->mask, x, y, mask_x, mask_y, handle->pivot_x,
                                           handle->pivot_y, angle, scale_x, scale_y));
  return 1;
}

}  // namespace

void RegisterCollisionMaskFunctions(lua_State* state) {
  LuaRegisterFunction<ScriptCollisionMaskLoad>(state, "gfx_collision_mask_load");
  LuaRegisterFunction<ScriptCollisionMaskRelease>(state, "gfx_collision_mask_release");
  LuaRegisterFunction<ScriptCollisionMaskSize>(state, "gfx_collision_mask_size");
  LuaRegisterFunction<ScriptCollisionMaskTest>(state, "gfx_collision_mask_test");
}

}  // namespace quib
