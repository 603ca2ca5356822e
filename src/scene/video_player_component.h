// VideoPlayerComponent: plays a video file into a texture and draws it like a bitmap.
#pragma once

#include <memory>
#include <string>

#include "scene/visual_component.h"

namespace quib {

struct Texture;
struct VideoPlayer;

class VideoPlayerComponent : public VisualComponent {
 public:
  static constexpr char kLuaClassName[] = "VideoPlayerComponent";
  static const LuaMethod<VideoPlayerComponent> kLuaMethods[];

  VideoPlayerComponent();
  ~VideoPlayerComponent() override;

  void registerLuaMethods(lua_State* state) override;
  void setupFromTable(lua_State* state) override;
  void updateComponent(float dt) override;
  void render() override;

  const Texture* texture() const { return texture_; }
  // True unless the video has ended and shows its last frame.
  bool isPlaying() const;

  int luaChangeVideo(lua_State* state);
  int luaIsPlaying(lua_State* state);

 protected:
  void draw(const NodeTransform& transform, float alpha) override;

 private:
  // Opens name + ".ogv" and takes the frame size from the player's texture.
  void openVideo(const std::string& name);

  Texture* texture_ = nullptr;  // the player's texture, no reference of its own
  std::unique_ptr<VideoPlayer> player_;
  bool loop_ = false;
  bool alpha_channel_ = false;
};

}  // namespace quib
