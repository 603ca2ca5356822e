// A Theora video clip: reads Ogg pages from its data source on demand, decodes at most one
// picture per call into its frame queue and hands out the frame whose time has come. The
// clip's own timer drives it; a looping clip rewinds its source at the end of the file and
// wraps its timer when the timer reaches the duration.
#pragma once

#include <memory>
#include <string>

#include "video/theora_data_source.h"
#include "video/theora_frame_queue.h"
#include "video/theora_timer.h"

namespace quib {

// Largest picture a clip accepts: a header asking for more is refused rather than
// allocating the frame queue for it.
inline constexpr int kMaxVideoSide = 4096;
inline constexpr int64_t kMaxVideoPixels = 1920 * 1088;

class TheoraVideoClip {
 public:
  // Reads the headers and finds the duration; throws TheoraGenericException on a bad stream.
  TheoraVideoClip(std::unique_ptr<TheoraDataSource> source, int precache_count);
  ~TheoraVideoClip();
  TheoraVideoClip(const TheoraVideoClip&) = delete;
  TheoraVideoClip& operator=(const TheoraVideoClip&) = delete;

  // Advances the timer and wraps a looping clip's timer at the duration.
  void update(float dt);
  // Decodes at most one picture into the frame queue; late pictures are skipped unconverted.
  void decodeNextFrame();
  // The frame whose time has come, or null.
  TheoraVideoFrame* getNextFrame();
  // Releases the head of the frame queue.
  void popFrame();

  const std::string& name() const { return name_; }
  int width() const { return width_; }
  int height() const { return height_; }
  int stride() const { return stride_; }
  double framesPerSecond() const { return fps_; }
  float frameDuration() const { return frame_duration_; }
  float duration() const { return duration_; }
  int numFrames() const { return num_frames_; }
  bool autoRestart() const { return auto_restart_; }
  void setAutoRestart(bool value) { auto_restart_ = value; }
  bool endOfStream() const { return end_of_stream_; }
  void setEndOfStream(bool value) { end_of_stream_ = value; }
  bool restarted() const { return restarted_; }
  int iteration() const { return iteration_; }
  int shownIteration() const { return shown_iteration_; }
  int displayedFrames() const { return displayed_; }
  int droppedFrames() const { return dropped_; }
  void countDisplayed() { ++displayed_; }
  TheoraTimer& timer() { return *timer_; }
  TheoraFrameQueue& frameQueue() { return *frame_queue_; }
  // Ready frame at the head of the queue.
  bool hasFrameReady() { return frame_queue_->firstAvailableFrame() != nullptr; }

 private:
  struct Decoding;

  void load();
  // Reads the stream headers from the current position (the start of the file).
  void readHeaders();
  // Reads one piece of the file into the page buffer; false at the end.
  bool bufferData();
  // Hands the complete pages in the buffer to the streams they belong to.
  void queuePages();
  void checkPictureSize();
  void createDecoder();
  void findDuration();
  bool readData();
  void restart();
  // Time and frame number of a decoded packet's granule position.
  void packetTiming(int64_t granule, float& time, int& frame_number);

  std::string name_;
  std::unique_ptr<TheoraDataSource> source_;
  std::unique_ptr<TheoraTimer> timer_;
  std::unique_ptr<TheoraFrameQueue> frame_queue_;
  std::unique_ptr<Decoding> decoding_;
  int precache_count_;
  int width_ = 0;
  int height_ = 0;
  int stride_ = 0;
  double fps_ = 0;
  float frame_duration_ = 0;
  float duration_ = -1;
  int num_frames_ = 0;
  int seek_target_ = -1;
  bool auto_restart_ = false;
  bool end_of_stream_ = false;
  bool restarted_ = false;
  int iteration_ = 0;
  int decode_pass_ = 0;  // rewinds of the file so far
  int shown_iteration_ = 0;
  int displayed_ = 0;
  int dropped_ = 0;
};

}  // namespace quib
