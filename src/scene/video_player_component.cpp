/*
 * Plays a video through a VideoPlayer the component owns and draws the player's texture as the
 * sprite "main". Setup reads loop and alphaChannel before opening the video, because openVideo
 * copies those flags into the player when it opens; change_video reopens through the same path.
 * Each update advances the player by dt. Render skips the whole visual frame while there is no
 * texture. Size and pivot come from the "main" sprite each time an open yields a texture.
 */
#include "scene/video_player_component.h"

#include "diag/log.h"
#include "render/render.h"
#include "render/texture.h"
#include "video/video_player.h"

namespace quib {

const LuaMethod<VideoPlayerComponent> VideoPlayerComponent::kLuaMethods[] = {
    {"change_video", &VideoPlayerComponent::luaChangeVideo},
    {"is_playing", &VideoPlayerComponent::luaIsPlaying},
    {nullptr, nullptr},
};

VideoPlayerComponent::VideoPlayerComponent() { id_ = "video_player"; }

VideoPlayerComponent::~VideoPlayerComponent() {
  // The player is closed only if one was ever created; texture_ is not released here, since it
  // holds no reference of its own.
  if (player_) CloseVideo(*player_);
}

void VideoPlayerComponent::registerLuaMethods(lua_State* state) {
  VisualComponent::registerLuaMethods(state);
  LuaMethodGroup<VideoPlayerComponent>::Register(state);
}

void VideoPlayerComponent::setupFromTable(lua_State* state) {
  VisualComponent::setupFromTable(state);
  if (LuaTableHasBoolean(state, "loop")) loop_ = LuaTableGetBoolean(state, "loop");
  if (LuaTableHasBoolean(state, "alphaChannel")) {
    alpha_channel_ = LuaTableGetBoolean(state, "alphaChannel");
  }
  if (auto video = LuaTableGetString(state, "video")) openVideo(*video);
  // Both a missing "video" key and an open that yields no texture leave texture_ null and log this
  // error; render then draws nothing.
  if (!texture_) QUIB_ERROR("VideoPlayerComponent is missing video definition\n");
}

void VideoPlayerComponent::openVideo(const std::string& name) {
  // The player is created once and reused by later opens; loop and alpha are copied into it on
  // every open.
  if (!player_) player_ = std::make_unique<VideoPlayer>();
  player_->loop = loop_;
  player_->alpha = alpha_channel_;
  OpenVideo(*player_, name + ".ogv");
  texture_ = player_->texture;
  // Without a texture, size and centre keep the values they had before.
  if (texture_) {
    SpriteRect rect = GetSpriteRect(texture_, "main");
    setSize(rect.width, rect.height);
    setCenter(rect.hotspot_x, rect.hotspot_y);
  }
}

void VideoPlayerComponent::updateComponent(float dt) {
  if (player_) UpdateVideo(*player_, dt);
}

void VideoPlayerComponent::render() {
  if (!texture_) return;
  VisualComponent::render();
}

void VideoPlayerComponent::draw(const NodeTransform& t, float alpha) {
  DrawSprite(texture_, "main", t.x, t.y, 0, t.angle, alpha, t.scale_x, t.scale_y, color(), 0, 0, 0,
             0);
}

// With no player at all this reports true.
bool VideoPlayerComponent::isPlaying() const { return !player_ || VideoIsPlaying(*player_); }

int VideoPlayerComponent::luaChangeVideo(lua_State* state) {
  std::string name = LuaArgString(state);
  openVideo(name);
  return 0;
}

int VideoPlayerComponent::luaIsPlaying(lua_State* state) {
  lua_pushboolean(state, isPlaying());
  return 1;
}

}  // namespace quib
