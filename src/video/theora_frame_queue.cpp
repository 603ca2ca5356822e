/*
 * Keeps a fixed pool of frame buffers in a list whose order is the display order. The decoder
 * claims a free frame, fills it and marks it ready; the player reads the head and pops it. Pop and
 * discard clear a frame's flags and move it to the tail for reuse, and every method holds the
 * mutex.
 */
#include "video/theora_frame_queue.h"

#include <algorithm>

namespace quib {

TheoraFrameQueue::TheoraFrameQueue(int count, int stride, int height)
    : stride_(stride), height_(height) {
  resize(count);
}

// Scans from the head. Null when every frame is claimed, which is how the decoder learns the queue
// is full.
TheoraVideoFrame* TheoraFrameQueue::requestEmptyFrame() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& frame : frames_) {
    if (!frame->in_use) {
      frame->in_use = true;
      frame->ready = false;
      return frame.get();
    }
  }
  return nullptr;
}

TheoraVideoFrame* TheoraFrameQueue::firstAvailableFrame() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Only the head counts: a ready frame behind an unready head is not handed out.
  if (frames_.empty() || !frames_.front()->ready) return nullptr;
  return frames_.front().get();
}

void TheoraFrameQueue::pop() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (frames_.empty()) return;
  frames_.front()->ready = false;
  frames_.front()->in_use = false;
  // splice relinks the node without copying, so pointers to the frame stay valid.
  frames_.splice(frames_.end(), frames_, frames_.begin());
}

int TheoraFrameQueue::readyCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(std::count_if(frames_.begin(), frames_.end(),
                                        [](const auto& frame) { return frame->ready; }));
}

void TheoraFrameQueue::resize(int count) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Destroys every frame, so any pointer handed out earlier becomes invalid.
  frames_.clear();
  // Three bytes per pixel: stride 640 and height 480 give 921,600 bytes per frame.
  const size_t bytes = static_cast<size_t>(stride_) * static_cast<size_t>(height_) * 3;
  for (int i = 0; i < count; ++i) {
    auto frame = std::make_unique<TheoraVideoFrame>();
    frame->pixels.assign(bytes, 0);
    frames_.push_back(std::move(frame));
  }
}

std::vector<TheoraVideoFrame*> TheoraFrameQueue::readyFramesAfterHead() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<TheoraVideoFrame*> result;
  if (frames_.empty() || !frames_.front()->ready) return result;
  // Stops at the first frame that is not ready.
  for (auto it = std::next(frames_.begin()); it != frames_.end() && (*it)->ready; ++it) {
    result.push_back(it->get());
  }
  return result;
}

void TheoraFrameQueue::discard(TheoraVideoFrame* frame) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = std::find_if(frames_.begin(), frames_.end(),
                         [frame](const auto& entry) { return entry.get() == frame; });
  if (it == frames_.end()) return;
  (*it)->ready = false;
  (*it)->in_use = false;
  frames_.splice(frames_.end(), frames_, it);
}

int TheoraFrameQueue::size() {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(frames_.size());
}

}  // namespace quib
