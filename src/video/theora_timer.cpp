/*
 * Advances only when unpaused; speed 2 doubles each step.
 */
#include "video/theora_timer.h"

namespace quib {

void TheoraTimer::update(float dt) {
  if (!paused_) time_ += speed_ * dt;
}

}  // namespace quib
