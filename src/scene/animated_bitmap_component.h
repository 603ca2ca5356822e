// AnimatedBitmapComponent: plays named frame animations described in its settings table,
// for example walk = "fps=12 bitmap=hero.png walk1 walk2 walk3 ping", with a queue of
// animations to play next. It starts with "idle", looping.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "scene/visual_component.h"

namespace quib {

struct Texture;

struct AnimationFrame {
  Texture* texture = nullptr;  // one of the component's bitmaps
  std::string sprite;
};

struct Animation {
  std::string name;
  float fps = 15;
  bool ping = false;
  std::vector<AnimationFrame> frames;
};

class AnimatedBitmapComponent : public VisualComponent {
 public:
  static constexpr char kLuaClassName[] = "AnimatedBitmapComponent";
  static const LuaMethod<AnimatedBitmapComponent> kLuaMethods[];

  AnimatedBitmapComponent();
  ~AnimatedBitmapComponent() override;

  void registerLuaMethods(lua_State* state) override;
  void setupFromTable(lua_State* state) override;
  void updateComponent(float dt) override;
  // Nothing is drawn before the first frame was chosen.
  void render() override;

  // Parses a definition and appends the animation (fatal for a frame before any bitmap).
  void defineAnimation(const std::string& name, std::string_view definition);
  // Plays the first animation of that name from its first frame; nothing for an unknown
  // name or one without frames.
  void play(std::string_view name, bool loop);
  void queueAnimation(std::string name, bool loop) { queue_.push_back({std::move(name), loop}); }
  void clearQueue() { queue_.clear(); }
  void stop();

  bool animating() const { return current_ != nullptr; }
  const AnimationFrame* frame() const { return frame_; }
  const std::vector<Animation>& animations() const { return animations_; }
  size_t loadedBitmaps() const { return bitmaps_.size(); }

  int luaClearQueue(lua_State* state);
  int luaQueueAnimation(lua_State* state);
  int luaPlayAnimation(lua_State* state);
  int luaStopAnimation(lua_State* state);
  int luaIsAnimating(lua_State* state);
  int luaQueueSize(lua_State* state);

 protected:
  void draw(const NodeTransform& transform, float alpha) override;

 private:
  struct Bitmap {
    Texture* texture;
    std::string path;
  };
  struct Queued {
    std::string name;
    bool loop;
  };

  void playNext();
  void takeSize();

  std::vector<Bitmap> bitmaps_;
  std::vector<Animation> animations_;
  std::vector<Queued> queue_;
  // The playing animation (into animations_, kept valid when setup appends more).
  const Animation* current_ = nullptr;
  const AnimationFrame* frame_ = nullptr;
  float time_ = 0;
  float duration_ = 0;
  bool loop_ = false;
  bool ping_ = false;
  bool forward_ = true;
};

}  // namespace quib
