// Snapshots of scenes and layers ("prerendered" mode): a node's normal render captured into a
// texture of the logical screen size, then drawn in place of the node until released.
#pragma once

#include <functional>

namespace quib {

class GameClass;
struct Texture;

class PrerenderedImage {
 public:
  PrerenderedImage() = default;
  PrerenderedImage(const PrerenderedImage&) = delete;
  PrerenderedImage& operator=(const PrerenderedImage&) = delete;
  ~PrerenderedImage() { release(); }

  bool active() const { return texture_ != nullptr; }
  // Drops the snapshot (its texture goes at the next collection).
  void release();
  // Replaces any snapshot with a capture of draw(), at alpha 1. A scene capture is opaque; a
  // layer capture keeps alpha: it draws twice, first only the alpha channel with the max
  // blend (the largest alpha drawn at each pixel), then only the colour channels with normal
  // blending. False, and no snapshot, when the texture cannot be made or drawn into.
  bool capture(bool layer_capture, const std::function<void()>& draw);
  // Draws the snapshot at the node's effective position, angle and scales.
  void draw(const GameClass& node) const;
  void setAlpha(float alpha) { alpha_ = alpha; }

 private:
  Texture* texture_ = nullptr;
  float alpha_ = 1;
};

}  // namespace quib
