#include "scene/interpolation_arg.h"

#include <string_view>

#include "script/lua_base.h"

namespace quib {

bool ApplyInterpolationArg(lua_State* state, int index, Interpolator& target) {
  if (lua_isnumber(state, index)) {
    target.setValue(static_cast<float>(lua_tonumber(state, index)));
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
  if (!LuaTablePushField(state, key)) return false;
  bool changed = ApplyInterpolationArg(state, -1, target);
  lua_pop(state, 1);
  return changed;
}

}  // namespace quib
