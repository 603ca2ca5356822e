#include "scene/interpolation_arg.h"

#include <string_view>

#include "script/lua_base.h"

namespace quib {

bool ApplyInterpolationArg(lua_State* state, int index, Interpolator& target) {
  // One call for the usual argument: lua_tonumber answers 0 for anything Lua does not read
  // as a number, so only a 0 needs the second look.
  const lua_Number number = lua_tonumber(state, index);
  if (number != 0 || lua_isnumber(state, index)) {
    target.setValue(static_cast<float>(number));
    return true;
  }
  if (lua_type(state, index) == LUA_TSTRING) {
    size_t length = 0;
    const char* text = lua_tolstring(state, index, &length);
    target.setCurve(std::string_view(text, length));
    return true;
  }
  return false;
}

bool ApplyInterpolationField(lua_State* state, const char* key, Interpolator& target) {
  // A missing field (nil) changes nothing.
  if (!LuaTablePushHeldField(state, key)) return false;
  bool changed = ApplyInterpolationArg(state, -1, target);
  lua_pop(state, 1);
  return changed;
}

}  // namespace quib
