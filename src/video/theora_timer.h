// The clock of a video clip: seconds of playback, advanced by the frame step times a speed.
#pragma once

namespace quib {

class TheoraTimer {
 public:
  virtual ~TheoraTimer() = default;
  virtual float getTime() const { return time_; }
  // time += speed x dt unless paused.
  virtual void update(float dt);
  virtual void pause() { paused_ = true; }
  virtual void play() { paused_ = false; }
  virtual bool isPaused() const { return paused_; }
  // Does nothing: a stopped clip keeps its time.
  virtual void stop() {}
  virtual void setSpeed(float speed) { speed_ = speed; }
  virtual float getSpeed() const { return speed_; }
  virtual void seek(float time) { time_ = time; }

 private:
  float time_ = 0;
  bool paused_ = false;
  float speed_ = 1.0f;
};

}  // namespace quib
