// The queue of precached video frames. Frames are allocated once and reused in turn: the
// decoder takes an empty frame, fills it and marks it ready; the player shows the head and
// pops it, which moves it to the tail. Every operation takes the queue's mutex (the engine
// decodes on the main thread, so it is never contended).
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

namespace quib {

struct TheoraVideoFrame {
  std::vector<uint8_t> pixels;  // stride x height pixels, three bytes R, G, B each
  float time = 0;               // presentation time in seconds
  int frame_number = 0;
  int iteration = 0;
  int pass = 0;         // how many times the clip had rewound its file when this was decoded
  bool ready = false;   // holds a decoded picture
  bool in_use = false;  // taken for decoding or holding a picture
};

class TheoraFrameQueue {
 public:
  TheoraFrameQueue(int count, int stride, int height);

  // The first frame not in use, now in use and not ready; null when all are taken.
  TheoraVideoFrame* requestEmptyFrame();
  // The head of the queue if it is ready, else null.
  TheoraVideoFrame* firstAvailableFrame();
  // The head becomes neither ready nor in use and moves to the tail.
  void pop();
  int readyCount();
  // Frees all frames and creates count new ones.
  void resize(int count);
  // The ready frames behind the ready head, in order, for re-timing at a loop's wrap.
  std::vector<TheoraVideoFrame*> readyFramesAfterHead();
  // Takes frame out of its place and puts it back at the tail, empty.
  void discard(TheoraVideoFrame* frame);
  int size();

 private:
  std::mutex mutex_;
  std::list<std::unique_ptr<TheoraVideoFrame>> frames_;
  int stride_;
  int height_;
};

}  // namespace quib
