// gfx_ bitmap and immediate drawing functions: textures loaded or created as handles, sprites,
// boxes and vertex-table quads drawn at once, render targets and the one-shot sprite crop.
#include <cstdio>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "diag/log.h"
#include "particles/particle.h"
#include "render/render.h"
#include "render/render_color.h"
#include "render/texture.h"
#include "script/lua_api_args.h"
#include "script/lua_api_graphics.h"
#include "script/lua_base.h"
#include "script/lua_guard.h"
#include "scene/collision_mask.h"
#include "script/script_handles.h"

namespace quib {
namespace {

constexpr uint32_t kWhite = 0xFFFFFFu;
constexpr uint32_t kBlack = 0x000000u;

// How many holds the scripts have on each texture they have a handle for.
std::unordered_map<Texture*, int>& ScriptHolds() {
  static std::unordered_map<Texture*, int> holds;
  return holds;
}

// A handle for a texture the caller has just taken a reference of, as one more script hold.
// Null (the reference given back) when the table is full.
void* HoldBitmap(Texture* texture) {
  ScriptHandleTable& handles = TheScriptHandles();
  void* handle = handles.handleOf(ScriptHandleKind::kBitmap, texture);
  if (!handle) handle = handles.add(ScriptHandleKind::kBitmap, texture);
  if (!handle) {
    ReleaseTexture(texture);
    return nullptr;
  }
  ++ScriptHolds()[texture];
  return handle;
}

// The texture of the bitmap handle at index: null for a value that is no userdata, a Lua
// error for a userdata that is not a live bitmap handle.
Texture* OptionalBitmapArg(lua_State* state, int index, const char* function) {
  if (!lua_touserdata(state, index)) return nullptr;
  return static_cast<Texture*>(
      LuaHandleArg(state, index, ScriptHandleKind::kBitmap, function, "the bitmap"));
}

// gfx_color (red, green, blue) -> six lower-case hexadecimal digits.
int ScriptColor(lua_State* state) {
  const uint32_t color = PackColor(static_cast<float>(ApiArgOptNumber(state, 1, 1.0)),
                                   static_cast<float>(ApiArgOptNumber(state, 2, 1.0)),
                                   static_cast<float>(ApiArgOptNumber(state, 3, 1.0)), 1.0f);
  char text[16];
  std::snprintf(text, sizeof text, "%.6x", static_cast<unsigned>(color & 0xFFFFFFu));
  lua_pushstring(state, text);
  return 1;
}

// gfx_garbage_collect (): destroys every unreferenced texture now (the renderer draws queued
// quads of a texture, and leaves a render target, before the texture goes).
int ScriptGarbageCollect(lua_State*) {
  CollectTextures();
  return 0;
}

// gfx_load_bitmap (name) -> handle. A missing texture is fatal in LoadTexture.
int ScriptLoadBitmap(lua_State* state) {
  Texture* texture = LoadTexture(ApiArgStringView(state, 1));
  void* handle = texture ? HoldBitmap(texture) : nullptr;
  if (!handle) QUIB_ERROR("gfx_load_bitmap: the script handle table is full");
  lua_pushlightuserdata(state, handle);
  return 1;
}

// gfx_create_bitmap (width, height, alpha) -> handle or nil: a blank render-target texture
// with the sprite "main" centred on its hotspot.
int ScriptCreateBitmap(lua_State* state) {
  const int width = ApiArgTruncatedInt(state, 1);
  const int height = ApiArgTruncatedInt(state, 2);
  const bool alpha = ApiArgBooleanOnly(state, 3, false);
  if (width <= 0 || height <= 0) {
    LogPrintf("gfx_create_bitmap: size %d x %d refused", width, height);
    lua_pushnil(state);
    return 1;
  }
  Texture* texture =
      CreateBlankTexture(width, height, width / 2, height / 2, alpha, false, true, false, false);
  void* handle = texture ? HoldBitmap(texture) : nullptr;
  if (handle) {
    lua_pushlightuserdata(state, handle);
  } else {
    lua_pushnil(state);
  }
  return 1;
}

// gfx_release_bitmap (handle): gives back one script hold; the handle ends with the last.
int ScriptReleaseBitmap(lua_State* state) {
  Texture* texture = OptionalBitmapArg(state, 1, "gfx_release_bitmap");
  if (!texture) {
    QUIB_WARNING("gfx_release_bitmap(NULL)");
    return 0;
  }
  auto& holds = ScriptHolds();
  auto found = holds.find(texture);
  // Only a hold the scripts took is given back; the others belong to components.
  if (found != holds.end() && found->second > 0) {
    --found->second;
    ReleaseTexture(texture);
    if (found->second > 0) return 0;
  }
  if (found != holds.end()) holds.erase(found);
  TheScriptHandles().remove(lua_touserdata(state, 1), ScriptHandleKind::kBitmap);
  return 0;
}

// gfx_render_target (bitmap, colour, alpha) -> whether drawing now goes into the bitmap;
// without a bitmap, drawing goes back to the screen.
int ScriptRenderTarget(lua_State* state) {
  Texture* texture = OptionalBitmapArg(state, 1, "gfx_render_target");
  if (!texture) {
    EndRenderToTexture();
    return 0;
  }
  lua_pushboolean(state, BeginRenderToTexture(texture, ApiArgColor(state, 2, 3, kBlack, 0.0)));
  return 1;
}

// gfx_render_sprite (bitmap, sprite, x, y, alpha, angle, scale x, scale y, colour, u offset,
// v offset, tilt x, tilt y). Angle and scales are counted: an explicit nil reads as 0.
int ScriptRenderSprite(lua_State* state) {
  const Texture* texture = OptionalBitmapArg(state, 1, "gfx_render_sprite");
  const FloatColor color = SplitColor(ApiArgColor(state, 9, 5, kWhite, 1.0));
  DrawSprite(texture, ApiArgStringView(state, 2), ApiArgFloat(state, 3), ApiArgFloat(state, 4), 0.0f,
             static_cast<float>(ApiArgCountedNumber(state, 6, 0.0)), color.alpha,
             static_cast<float>(ApiArgCountedNumber(state, 7, 1.0)),
             static_cast<float>(ApiArgCountedNumber(state, 8, 1.0)), color.rgb,
             ApiArgFloat(state, 10), ApiArgFloat(state, 11), ApiArgFloat(state, 12), ApiArgFloat(state, 13));
  return 0;
}

// The number field name of the table at index, 0 when missing. Raw access: no metamethod
// can run (and raise) here.
float CornerField(lua_State* state, int index, const char* name) {
  lua_pushstring(state, name);
  lua_rawget(state, index);
  const float value = lua_isnumber(state, -1) ? static_cast<float>(lua_tonumber(state, -1)) : 0.0f;
  lua_pop(state, 1);
  return value;
}

bool InsideUnitRange(float value) { return value >= 0.0f && value <= 1.0f; }

// gfx_render_sprite_by_vertex_table (bitmap, vertices): the first four table values of the
// vertices make a textured quad (top-left, top-right, bottom-right, bottom-left); fewer than
// four draw nothing, further ones are not read.
int ScriptRenderSpriteByVertexTable(lua_State* state) {
  const Texture* texture = OptionalBitmapArg(state, 1, "gfx_render_sprite_by_vertex_table");
  if (!lua_istable(state, 2)) return 0;
  RenderVertex quad[4];
  int corners = 0;
  lua_pushnil(state);
  while (corners < 4 && lua_next(state, 2) != 0) {
    if (lua_istable(state, -1)) {
      const int corner = lua_gettop(state);
      RenderVertex& vertex = quad[corners++];
      vertex.x = CornerField(state, corner, "x");
      vertex.y = CornerField(state, corner, "y");
      vertex.z = CornerField(state, corner, "z");
      vertex.u = CornerField(state, corner, "u");
      vertex.v = CornerField(state, corner, "v");
      vertex.color = PackColor(CornerField(state, corner, "r"), CornerField(state, corner, "g"),
                               CornerField(state, corner, "b"),
                               CornerField(state, corner, "alpha"));
    }
    lua_pop(state, 1);
  }
  // The walk may stop early: the key left on the stack goes with the function's return.
  if (corners < 4) return 0;
  bool clamp = true;
  for (const RenderVertex& vertex : quad) {
    clamp = clamp && InsideUnitRange(vertex.u) && InsideUnitRange(vertex.v);
  }
  SubmitQuad(quad, texture, clamp ? kAddressClamp : kAddressWrap);
  return 0;
}

// gfx_render_box (x, y, width, height, alpha, angle, colour, pivot x, pivot y): an untextured
// rectangle rotated about its pivot (from its top-left corner).
int ScriptRenderBox(lua_State* state) {
  const FloatColor color = SplitColor(ApiArgColor(state, 7, 5, kWhite, 1.0));
  DrawImage(ApiArgFloat(state, 1), ApiArgFloat(state, 2), 0.0f, ApiArgFloat(state, 3), ApiArgFloat(state, 4),
            0, 0, 1, 1, nullptr, static_cast<float>(ApiArgCountedNumber(state, 6, 0.0)),
            color.alpha, 1.0f, 1.0f, color.rgb,
            static_cast<float>(ApiArgCountedNumber(state, 8, 0.0)),
            static_cast<float>(ApiArgCountedNumber(state, 9, 0.0)), 0, 0, 0, 0);
  return 0;
}

// gfx_sprite_params (bitmap, sprite) -> width, height, hotspot x, hotspot y, or nothing.
int ScriptSpriteParams(lua_State* state) {
  const Texture* texture = OptionalBitmapArg(state, 1, "gfx_sprite_params");
  const Sprite* sprite = texture ? FindSprite(texture, ApiArgStringView(state, 2)) : nullptr;
  if (!sprite) return 0;
  lua_pushnumber(state, sprite->width);
  lua_pushnumber(state, sprite->height);
  lua_pushnumber(state, sprite->hotspot_x);
  lua_pushnumber(state, sprite->hotspot_y);
  return 4;
}

// gfx_crop_sprite (x, y, width, height): the crop of the next sprite draw.
int ScriptCropSprite(lua_State* state) {
  if (!lua_isnumber(state, 1)) {
    SetSpriteCrop(-1, 0, 0, 0);
    return 0;
  }
  if (lua_type(state, 5) == LUA_TBOOLEAN) {
    LuaRaiseError(state, "Permanent crop is no longer supported!");
  }
  const int y = ApiArgTruncatedInt(state, 2);
  SetSpriteCrop(ApiArgTruncatedInt(state, 1), y < 0 ? 0 : y, ApiArgTruncatedInt(state, 3),
                ApiArgTruncatedInt(state, 4));
  return 0;
}

}  // namespace

void RegisterBitmapFunctions(lua_State* state) {
  LuaRegisterFunction<ScriptColor>(state, "gfx_color");
  LuaRegisterFunction<ScriptGarbageCollect>(state, "gfx_garbage_collect");
  LuaRegisterFunction<ScriptLoadBitmap>(state, "gfx_load_bitmap");
  LuaRegisterFunction<ScriptCreateBitmap>(state, "gfx_create_bitmap");
  LuaRegisterFunction<ScriptReleaseBitmap>(state, "gfx_release_bitmap");
  LuaRegisterFunction<ScriptRenderTarget>(state, "gfx_render_target");
  LuaRegisterFunction<ScriptRenderSprite>(state, "gfx_render_sprite");
  LuaRegisterFunction<ScriptRenderSpriteByVertexTable>(state,
                                                       "gfx_render_sprite_by_vertex_table");
  LuaRegisterFunction<ScriptRenderBox>(state, "gfx_render_box");
  LuaRegisterFunction<ScriptSpriteParams>(state, "gfx_sprite_params");
  LuaRegisterFunction<ScriptCropSprite>(state, "gfx_crop_sprite");
}

void ReleaseScriptHandles() {
  ScriptHandleTable& handles = TheScriptHandles();
  handles.removeAll(ScriptHandleKind::kBitmap, nullptr);
  ScriptHolds().clear();
  handles.removeAll(ScriptHandleKind::kParticleEffect, [](void* object) {
    std::unique_ptr<ParticleEffect> effect(static_cast<ParticleEffect*>(object));
    FreeParticleEffect(effect);
  });
  handles.removeAll(ScriptHandleKind::kCollisionMask, [](void* object) {
    ForgetScriptMaskHandle(static_cast<CollisionMaskHandle*>(object));
  });
}

}  // namespace quib
