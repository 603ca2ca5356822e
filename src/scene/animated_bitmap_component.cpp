/*
 * Builds frame animations from a component's Lua settings table and plays them one at a time.
 * setupFromTable gathers every entry that is not a setting as a definition, and defineAnimation
 * parses each one into frames whose textures are loaded once per path into bitmaps_. The size is
 * then taken from a first frame and "idle" starts looping. updateComponent advances time_, turns
 * back for ping, wraps for loop or moves to the next queued animation, and picks frame_ from fps *
 * time_; render and draw show that frame. current_ and frame_ point into animations_, so appending
 * an animation must re-seat them.
 */
#include "scene/animated_bitmap_component.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "diag/log.h"
#include "render/render.h"
#include "render/texture.h"

namespace quib {
namespace {

// Replaces a missing, non-positive or non-finite fps in a definition.
constexpr float kDefaultFps = 15;
// A longer bitmap path is cut to this many characters before it is looked up and loaded.
constexpr size_t kMaxBitmapPath = 1023;

// Keys of the settings table that are settings, not animations.
bool IsSettingKey(std::string_view key) {
  // A key found in this list is never read as an animation name.
  static const char* const kSettings[] = {"type",
                                          "id",
                                          "mouse_highlight",
                                          "alpha",
                                          "color",
                                          "blending",
                                          "blending_src",
                                          "blending_dst",
                                          "exclude_from_shape",
                                          "relative_to",
                                          "enabled",
                                          "on_kill",
                                          "x",
                                          "y",
                                          "z",
                                          "angle",
                                          "scale",
                                          "scale_x",
                                          "scale_y"};
  for (const char* setting : kSettings) {
    if (key == setting) return true;
  }
  return false;
}

// Visits each run of characters between ' ' separators, so a tab stays inside a word; " a  bc"
// visits "a" then "bc", and empty or all-space text visits nothing.
template <class Visit>
void ForEachWord(std::string_view text, Visit visit) {
  size_t at = 0;
  while (at < text.size()) {
    if (text[at] == ' ') {
      ++at;
      continue;
    }
    // For the last word find returns npos, and min turns that into the end of the text.
    size_t end = std::min(text.find(' ', at), text.size());
    visit(text.substr(at, end - at));
    at = end;
  }
}

// "fps=<number>": the number, or nothing when the word is something else.
bool ReadFps(std::string_view word, float& fps) {
  constexpr std::string_view kPrefix = "fps=";
  if (word.substr(0, kPrefix.size()) != kPrefix) return false;
  std::string_view number = word.substr(kPrefix.size());
  // from_chars takes no leading '+', so it is dropped first: "fps=+12" reads 12.
  if (!number.empty() && number.front() == '+') number.remove_prefix(1);
  // Only the leading number must parse, because end is ignored: "fps=12x" gives 12. "fps=" or
  // "fps=abc" fail, and the caller then handles the word as a frame name.
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), fps,
                                      std::chars_format::general);
  (void)end;
  return error == std::errc();
}

}  // namespace

// Null-terminated list of script methods, registered after the base class's.
const LuaMethod<AnimatedBitmapComponent> AnimatedBitmapComponent::kLuaMethods[] = {
    {"clear_queue", &AnimatedBitmapComponent::luaClearQueue},
    {"queue_animation", &AnimatedBitmapComponent::luaQueueAnimation},
    {"play_animation", &AnimatedBitmapComponent::luaPlayAnimation},
    {"stop_animation", &AnimatedBitmapComponent::luaStopAnimation},
    {"is_animating", &AnimatedBitmapComponent::luaIsAnimating},
    {"queue_size", &AnimatedBitmapComponent::luaQueueSize},
    {nullptr, nullptr},
};

AnimatedBitmapComponent::AnimatedBitmapComponent() { id_ = "animated_bitmap"; }

AnimatedBitmapComponent::~AnimatedBitmapComponent() {
  // Each path was loaded only once, so each texture is released once.
  for (Bitmap& bitmap : bitmaps_) ReleaseTexture(bitmap.texture);
}

void AnimatedBitmapComponent::registerLuaMethods(lua_State* state) {
  VisualComponent::registerLuaMethods(state);
  LuaMethodGroup<AnimatedBitmapComponent>::Register(state);
}

void AnimatedBitmapComponent::setupFromTable(lua_State* state) {
  VisualComponent::setupFromTable(state);
  if (lua_istable(state, -1)) {
    // Collected first: the definitions load textures, which must not happen inside the
    // table traversal (a fatal error there would leave lua_next's key on the stack).
    std::vector<std::pair<std::string, std::string>> definitions;
    lua_pushnil(state);
    while (lua_next(state, -2)) {
      // Only string or number keys with string or number values count; every other entry is
      // skipped.
      int key_type = lua_type(state, -2);
      int value_type = lua_type(state, -1);
      if ((key_type == LUA_TSTRING || key_type == LUA_TNUMBER) &&
          (value_type == LUA_TSTRING || value_type == LUA_TNUMBER)) {
        // Converting a number key in place would confuse lua_next: convert a copy.
        lua_pushvalue(state, -2);
        std::string key = lua_tostring(state, -1);
        lua_pop(state, 1);
        if (!IsSettingKey(key)) {
          // The value is copied before conversion for the same reason as the key.
          lua_pushvalue(state, -1);
          definitions.emplace_back(key, lua_tostring(state, -1));
          lua_pop(state, 1);
        }
      }
      // Pops the value and leaves the key for the next lua_next call.
      lua_pop(state, 1);
    }
    for (const auto& [name, definition] : definitions) defineAnimation(name, definition);
  }
  // Size and centre come from the first frame of "idle", or of the first animation.
  takeSize();
  // Without an "idle" that has frames nothing plays, and the next update starts the front of the
  // queue instead.
  play("idle", true);
}

void AnimatedBitmapComponent::defineAnimation(const std::string& name,
                                              std::string_view definition) {
  Animation animation;
  animation.name = name;
  // Frames use the texture of the latest bitmap= word until another one appears.
  Texture* current_bitmap = nullptr;
  ForEachWord(definition, [&](std::string_view word) {
    float fps = 0;
    if (ReadFps(word, fps)) {
      animation.fps = fps;
      return;
    }
    // "ping" anywhere in the definition makes playback run back after reaching the end.
    if (word == "ping") {
      animation.ping = true;
      return;
    }
    constexpr std::string_view kBitmapPrefix = "bitmap=";
    // A bare "bitmap=" is not a bitmap word and falls through to the frame handling.
    if (word.substr(0, kBitmapPrefix.size()) == kBitmapPrefix &&
        word.size() > kBitmapPrefix.size()) {
      std::string path(word.substr(kBitmapPrefix.size(), kMaxBitmapPath));
      // A path this component already loaded reuses its texture rather than loading it again.
      auto known = std::find_if(bitmaps_.begin(), bitmaps_.end(),
                                [&](const Bitmap& bitmap) { return bitmap.path == path; });
      if (known != bitmaps_.end()) {
        current_bitmap = known->texture;
      } else {
        Texture* texture = LoadTexture(path);
        bitmaps_.push_back({texture, path});
        current_bitmap = texture;
      }
      return;
    }
    // A frame word before any bitmap= word is fatal here.
    if (!current_bitmap) {
      QUIB_ERROR("AnimatedBitmap - missing bitmap info for '%s' (%.*s)\n", name.c_str(),
                 static_cast<int>(definition.size()), definition.data());
    }
    // Any other word names a sprite of the current bitmap: "fps=12 bitmap=hero.png walk1 walk2"
    // gives two frames on hero.png at 12 fps.
    animation.frames.push_back({current_bitmap, std::string(word)});
  });
  // The negated test also catches NaN.
  if (!(animation.fps > 0) || !std::isfinite(animation.fps)) {
    QUIB_WARNING("Animation '%s' has fps %g: %g is used", name.c_str(),
                 static_cast<double>(animation.fps), static_cast<double>(kDefaultFps));
    animation.fps = kDefaultFps;
  }
  // current_ points into the list: keep it valid across the append.
  std::string playing = current_ ? current_->name : std::string();
  // Indices survive the push_back, which may reallocate and move every element.
  ptrdiff_t playing_index = current_ ? current_ - animations_.data() : -1;
  ptrdiff_t frame_index = current_ && frame_ ? frame_ - current_->frames.data() : -1;
  animations_.push_back(std::move(animation));
  if (playing_index >= 0) {
    current_ = &animations_[static_cast<size_t>(playing_index)];
    frame_ = frame_index >= 0 ? &current_->frames[static_cast<size_t>(frame_index)] : nullptr;
  }
}

// Sets size and centre from a first frame and leaves them unchanged when no animation has frames.
void AnimatedBitmapComponent::takeSize() {
  if (animations_.empty()) return;
  const Animation* source = nullptr;
  for (const Animation& animation : animations_) {
    if (animation.name == "idle") {
      source = &animation;
      break;
    }
  }
  // Falls back to the first animation when there is no "idle" or it has no frames.
  if (!source || source->frames.empty()) source = &animations_.front();
  if (source->frames.empty()) return;
  const AnimationFrame& first = source->frames.front();
  SpriteRect rect = GetSpriteRect(first.texture, first.sprite);
  setSize(rect.width, rect.height);
  setCenter(rect.hotspot_x, rect.hotspot_y);
}

void AnimatedBitmapComponent::play(std::string_view name, bool loop) {
  const Animation* found = nullptr;
  for (const Animation& animation : animations_) {
    if (animation.name == name) {
      found = &animation;
      break;
    }
  }
  if (!found || found->frames.empty()) return;
  current_ = found;
  time_ = 0;
  loop_ = loop;
  // Length of one pass: 3 frames at 12 fps last 0.25 s.
  duration_ = static_cast<float>(found->frames.size()) / found->fps;
  frame_ = &found->frames.front();
  ping_ = found->ping;
  forward_ = true;
}

// frame_ is kept, so render keeps drawing the last frame shown.
void AnimatedBitmapComponent::stop() {
  queue_.clear();
  current_ = nullptr;
}

void AnimatedBitmapComponent::playNext() {
  // Cleared first, so an empty queue, an unknown name or a frameless animation leaves nothing
  // playing.
  current_ = nullptr;
  if (queue_.empty()) return;
  Queued next = std::move(queue_.front());
  // The queue is first in, first out.
  queue_.erase(queue_.begin());
  play(next.name, next.loop);
}

void AnimatedBitmapComponent::updateComponent(float dt) {
  // The queued animation starts on this update, and its time advances from the next one.
  if (!current_) {
    playNext();
    return;
  }
  float before = time_;
  float step = 1.0f / current_->fps;
  time_ += forward_ ? dt : -dt;
  if (forward_ && time_ > duration_) {
    // Ping is tested before loop, so even a non-looping ping animation runs back before it ends.
    // Time restarts one frame before the time ahead of this step, so the last frame is not shown
    // twice: 3 frames at 12 fps with before 0.24 becomes about 0.157, frame 1.
    if (ping_) {
      forward_ = false;
      time_ = before - step;
    } else if (loop_) {
      // Wraps within one pass: 0.26 of 0.25 becomes 0.01, frame 0.
      time_ = std::fmod(time_, duration_);
    } else {
      playNext();
    }
  } else if (!forward_ && time_ < 0) {
    // Reaching the start while running back turns forward again only when looping; otherwise the
    // queue moves on.
    if (loop_) {
      forward_ = true;
      time_ = before + step;
    } else {
      playNext();
    }
  }
  // playNext may have left nothing playing or started another animation at time 0.
  if (current_) {
    int count = static_cast<int>(current_->frames.size());
    float position = current_->fps * time_;
    int index = std::isfinite(position) ? static_cast<int>(position) : 0;
    // Keeps the index in range, so time exactly at duration_ (index equal to count) shows the last
    // frame.
    index = std::clamp(index, 0, count - 1);
    frame_ = &current_->frames[static_cast<size_t>(index)];
  }
}

void AnimatedBitmapComponent::render() {
  // The world transform is updated even on updates that draw nothing.
  updateWorldTransform();
  if (frame_) VisualComponent::render();
}

void AnimatedBitmapComponent::draw(const NodeTransform& t, float alpha) {
  DrawSprite(frame_->texture, frame_->sprite, t.x, t.y, 0, t.angle, alpha, t.scale_x, t.scale_y,
             color(), 0, 0, 0, 0);
}

int AnimatedBitmapComponent::luaClearQueue(lua_State*) {
  clearQueue();
  return 0;
}

int AnimatedBitmapComponent::luaQueueAnimation(lua_State* state) {
  std::string name = LuaArgString(state);
  // Only a real boolean true as the third argument loops; 1 or "true" do not.
  bool loop = lua_type(state, 3) == LUA_TBOOLEAN && lua_toboolean(state, 3);
  queueAnimation(std::move(name), loop);
  return 0;
}

int AnimatedBitmapComponent::luaPlayAnimation(lua_State* state) {
  std::string name = LuaArgString(state);
  bool loop = lua_type(state, 3) == LUA_TBOOLEAN && lua_toboolean(state, 3);
  // The queue is emptied even when play then finds nothing, and the current animation keeps
  // running in that case.
  clearQueue();
  play(name, loop);
  return 0;
}

int AnimatedBitmapComponent::luaStopAnimation(lua_State*) {
  stop();
  return 0;
}

int AnimatedBitmapComponent::luaIsAnimating(lua_State* state) {
  lua_pushboolean(state, animating());
  return 1;
}

int AnimatedBitmapComponent::luaQueueSize(lua_State* state) {
  lua_pushnumber(state, static_cast<double>(queue_.size()));
  return 1;
}

}  // namespace quib
