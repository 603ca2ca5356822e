/*
 * Tests Theora clip playback through TheoraVideoManager: clips are made from fixture files, or
 * from bytes in memory, and their decoded frames are compared pixel by pixel as RGB. Step copies
 * the player's per-update order (advance the timer, decode one frame, take the frame due now,
 * count it and pop it), and the timing tests drive it with chosen time steps to check which frame
 * is shown, what is dropped and how looping retimes the queue. Broken fixtures check the exception
 * messages, and the log capture checks what the manager reports.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <memory>
#include <string>

#include "support/log_capture.h"
#include "video/theora_exception.h"
#include "video/theora_video_manager.h"
#include "video/yuv_conversion.h"

namespace quib {
namespace {

std::string FixturePath(const std::string& name) {
  // Fixtures are found under QUIB_TEST_DATA, or else under the current directory: "solid.ogv"
  // becomes "<root>/data/solid.ogv".
  const char* root = std::getenv("QUIB_TEST_DATA");
  return std::string(root ? root : ".") + "/data/" + name;
}

std::string ReadFixture(const std::string& name) {
  // Reads the whole file in 4096-byte pieces; a missing file gives an empty string, which callers
  // check.
  std::string bytes;
  if (std::FILE* file = std::fopen(FixturePath(name).c_str(), "rb")) {
    char buffer[4096];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, count);
    std::fclose(file);
  }
  return bytes;
}

// Bytes held in memory.
class MemorySource : public TheoraDataSource {
 public:
  explicit MemorySource(std::string bytes) : bytes_(std::move(bytes)) {}
  int read(void* buffer, int count) override {
    // Reads at most what is left, and returns 0 at the end. seek clamps the position to the size,
    // so this subtraction never wraps.
    const size_t n = std::min(static_cast<size_t>(count), bytes_.size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return static_cast<int>(n);
  }
  std::string description() override { return "memory"; }
  void seek(uint64_t position) override { position_ = std::min<size_t>(position, bytes_.size()); }
  uint64_t size() override { return bytes_.size(); }
  uint64_t tell() override { return position_; }

 private:
  std::string bytes_;
  size_t position_ = 0;
};

class VideoClipTest : public ::testing::Test {
 protected:
  TheoraVideoClip* open(const std::string& name) {
    std::FILE* file = std::fopen(FixturePath(name).c_str(), "rb");
    EXPECT_NE(file, nullptr) << name;
    // On a missing file the expectation above fails and nullptr is returned. Otherwise the manager
    // is given the source, and the name passed here is the one its log lines show.
    if (!file) return nullptr;
    return manager_.createVideoClip(std::make_unique<TheoraFileSource>(file, name));
  }

  // What the player does once per update; the number of the frame shown, or -1.
  static int Step(TheoraVideoClip& clip, float dt, std::vector<uint8_t>* pixels = nullptr) {
    // update advances the clip's time, decodeNextFrame adds one frame to the queue, and
    // getNextFrame yields the frame due now, or null if none is.
    clip.update(dt);
    clip.decodeNextFrame();
    TheoraVideoFrame* frame = clip.getNextFrame();
    if (!frame) return -1;
    clip.countDisplayed();
    clip.popFrame();
    if (pixels) *pixels = frame->pixels;
    return frame->frame_number;
  }

  static void ExpectPixels(const std::vector<uint8_t>& pixels, int width, int x0, int x1, int y0,
                           int y1, RgbPixel expected) {
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        // Frames are three bytes per pixel, R, G, B, rows packed at `width`.
        const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 3];
        ASSERT_EQ(p[0], expected.r) << x << "," << y;
        ASSERT_EQ(p[1], expected.g) << x << "," << y;
        ASSERT_EQ(p[2], expected.b) << x << "," << y;
      }
    }
  }

  LogCapture log_;
  TheoraVideoManager manager_;
};

TEST_F(VideoClipTest, ManagerLogsItsBanner) {
  // The banner is logged when the manager is built, which happens with the fixture, before the
  // test body runs.
  EXPECT_TRUE(log_.contains("Initializing Theora Playback Library (0.1 RC3)\n"
                            "  - libtheora version: Xiph.Org libtheora"));
  EXPECT_TRUE(log_.contains("  - libvorbis version: Xiph.Org libVorbis"));
}

// The clip is shorter than one 4 KiB piece: its duration is still found, from its start.
TEST_F(VideoClipTest, SolidClipDecodesToExactPixelsAndKnowsItsLength) {
  TheoraVideoClip* clip = open("solid.ogv");
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->width(), 32);
  EXPECT_EQ(clip->height(), 32);
  // At 25 frames a second each frame lasts 0.04 s, so 10 frames last 0.4 s.
  EXPECT_FLOAT_EQ(clip->frameDuration(), 0.04f);
  EXPECT_EQ(clip->numFrames(), 10);
  EXPECT_NEAR(clip->duration(), 0.4f, 1e-6);
  EXPECT_TRUE(log_.contains("Creating video from data source: solid.ogv"));
  EXPECT_TRUE(log_.contains("width: 32, height: 32, fps: 25"));
  EXPECT_TRUE(log_.contains("duration: 0.400 seconds"));
  // A frame is already queued right after the clip is created, before any Step.
  TheoraVideoFrame* first = clip->frameQueue().firstAvailableFrame();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->frame_number, 0);
  EXPECT_FLOAT_EQ(first->time, 0.0f);
  // Y 160, Cb 100, Cr 160 through the fixed-point tables.
  ExpectPixels(first->pixels, 32, 0, 32, 0, 32, {218, 152, 111});
}

TEST_F(VideoClipTest, ClipsWithFullerChromaAreConverted) {
  for (const char* name : {"chroma444.ogv", "chroma422.ogv"}) {
    SCOPED_TRACE(name);
    TheoraVideoClip* clip = open(name);
    ASSERT_NE(clip, nullptr);
    std::vector<uint8_t> pixels;
    ASSERT_EQ(Step(*clip, 0, &pixels), 0);
    // Only the top 16 rows are checked, in four 16 x 8 blocks of two alternating colours, for both
    // chroma layouts.
    ExpectPixels(pixels, 32, 0, 16, 0, 8, {212, 65, 0});
    ExpectPixels(pixels, 32, 16, 32, 0, 8, {241, 175, 134});
    ExpectPixels(pixels, 32, 0, 16, 8, 16, {241, 175, 134});
    ExpectPixels(pixels, 32, 16, 32, 8, 16, {212, 65, 0});
  }
}

// Junk before the first page, longer than one read, is skipped.
TEST_F(VideoClipTest, BytesBeforeTheFirstPageAreSkipped) {
  std::string junk;
  // 600 copies of a 10-byte string make 6000 bytes of junk, more than one 4096-byte read.
  for (int i = 0; i < 600; ++i) junk += "not a page";
  std::string solid = ReadFixture("solid.ogv");
  ASSERT_FALSE(solid.empty());
  TheoraVideoClip* clip = manager_.createVideoClip(std::make_unique<MemorySource>(junk + solid));
  EXPECT_EQ(clip->numFrames(), 10);
  TheoraVideoFrame* first = clip->frameQueue().firstAvailableFrame();
  ASSERT_NE(first, nullptr);
  ExpectPixels(first->pixels, 32, 0, 32, 0, 32, {218, 152, 111});
}

// The picture is a 16 x 16 window at column 13, row 4 of a 32 x 32 coded frame in quadrants.
TEST_F(VideoClipTest, PictureWindowInsideTheCodedFrameIsHonoured) {
  TheoraVideoClip* clip = open("window.ogv");
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->width(), 16);
  EXPECT_EQ(clip->height(), 16);
  std::vector<uint8_t> pixels;
  ASSERT_EQ(Step(*clip, 0, &pixels), 0);
  // The window starts at column 13 and row 4, and the quadrant edges are at 16: 3 columns of the
  // left quadrants and 12 rows of the top ones fall inside it.
  ExpectPixels(pixels, 16, 0, 3, 0, 12, {212, 65, 0});
  ExpectPixels(pixels, 16, 3, 16, 0, 12, {241, 175, 134});
  ExpectPixels(pixels, 16, 0, 3, 12, 16, {254, 0, 0});
  ExpectPixels(pixels, 16, 3, 16, 12, 16, {0, 255, 0});
}

TEST_F(VideoClipTest, ClipWithSoundPlaysItsPictures) {
  TheoraVideoClip* clip = open("with_audio.ogv");
  ASSERT_NE(clip, nullptr);
  std::vector<uint8_t> pixels;
  ASSERT_EQ(Step(*clip, 0, &pixels), 0);
  ExpectPixels(pixels, 32, 0, 32, 0, 32, {218, 152, 111});
  int last = 0;
  // 40 steps of 0.02 s make 0.8 s, well past the 0.4 s clip, so the highest frame shown is the
  // last one, 9.
  for (int i = 0; i < 40; ++i) last = std::max(last, Step(*clip, 0.02f));
  EXPECT_EQ(last, 9);
}

// The bottom half of the pattern is grey 16 + 4 n in frame n, so the pixels tell the frame.
TEST_F(VideoClipTest, SlowUpdatesSkipLateFramesAndKeepRealTime) {
  TheoraVideoClip* clip = open("pattern.ogv");
  ASSERT_NE(clip, nullptr);
  EXPECT_NEAR(clip->duration(), 2.0f, 1e-5);
  std::vector<uint8_t> pixels;
  ASSERT_EQ(Step(*clip, 0, &pixels), 0);
  ExpectPixels(pixels, 64, 0, 32, 0, 32, {254, 0, 0});
  ExpectPixels(pixels, 64, 32, 64, 0, 32, {0, 255, 0});
  // 20 updates a second against 25 frames a second, off the frames' boundaries.
  Step(*clip, 0.013f);
  for (int update = 1; update <= 36; ++update) {
    const int shown = Step(*clip, 0.05f, &pixels);
    const float time = clip->timer().getTime();
    ASSERT_EQ(shown, static_cast<int>(std::floor(time * 25))) << "at " << time;
    // The expected grey comes from the same conversion tables the decoder uses.
    RgbPixel grey = ConvertYuvPixel(TheYuvTables(), 16 + 4 * shown, 128, 128);
    ExpectPixels(pixels, 64, 0, 64, 32, 64, grey);
  }
  EXPECT_GT(clip->droppedFrames(), 0);
}

// 30000/1001 frames a second: each frame lasts 1001/30000 s and 60 frames last 2.002 s.
TEST_F(VideoClipTest, FractionalRateClipLastsItsRealDuration) {
  TheoraVideoClip* clip = open("ntsc.ogv");
  ASSERT_NE(clip, nullptr);
  EXPECT_NEAR(clip->frameDuration(), 1001.0 / 30000.0, 1e-7);
  EXPECT_NEAR(clip->duration(), 2.002, 1e-4);
  EXPECT_EQ(clip->numFrames(), 60);
  int shown_at_one_second = -1;
  int last = -1;
  float end_time = 0;
  // Stops after 200 updates, or once the stream has ended with no frame left ready.
  for (int update = 1; update <= 200 && (clip->hasFrameReady() || !clip->endOfStream()); ++update) {
    int shown = Step(*clip, 0.01f);
    if (shown >= 0) last = shown;
    // After 100 updates of 0.01 s, 1.0 s has passed.
    if (update == 100) shown_at_one_second = last;
    if (shown == 59) end_time = clip->timer().getTime();
  }
  EXPECT_EQ(shown_at_one_second, 29);  // 1.0 s / (1001/30000 s) = 29.97
  EXPECT_EQ(last, 59);
  // Frame 59 is shown no earlier than its own time, 59 x 1001 / 30000 = 1.968 s, and before the
  // clip's 2.002 s end.
  EXPECT_GE(end_time, 59 * 1001.0f / 30000.0f - 1e-4f);
  EXPECT_LT(end_time, 2.002f);
  EXPECT_TRUE(clip->endOfStream());
}

TEST_F(VideoClipTest, NonLoopingClipEndsOnItsLastFrame) {
  TheoraVideoClip* clip = open("solid.ogv");
  ASSERT_NE(clip, nullptr);
  int last = -1;
  std::vector<uint8_t> pixels, last_pixels;
  for (int i = 0; i < 40; ++i) {
    int shown = Step(*clip, 0.02f, &pixels);
    if (shown > last) {
      last = shown;
      last_pixels = pixels;
    }
  }
  EXPECT_EQ(last, 9);
  // Frame n of the solid clip has Y 160 + 4 n with Cb 100 and Cr 160, so frame 9 has Y 196.
  ExpectPixels(last_pixels, 32, 0, 32, 0, 32,
               ConvertYuvPixel(TheYuvTables(), 160 + 4 * 9, 100, 160));
  EXPECT_TRUE(clip->endOfStream());
  EXPECT_FALSE(clip->hasFrameReady());
}

// A 2 s loop at 1.8 s updated by 0.5 s goes on at 0.3 s: the first queued frame is shown
// now, the other frames of the first pass are dropped, the frames already decoded from the
// rewound file stay, and the next pass follows in time.
TEST_F(VideoClipTest, LoopingClipWrapsItsTimerAndRetimesTheQueue) {
  TheoraVideoClip* clip = open("pattern.ogv");
  ASSERT_NE(clip, nullptr);
  clip->setAutoRestart(true);
  // 36 steps of 0.05 s reach 1.8 s.
  for (int i = 0; i < 36; ++i) Step(*clip, 0.05f);
  ASSERT_NEAR(clip->timer().getTime(), 1.8f, 1e-4);
  // Fill the queue without time passing: the file ends and is rewound.
  for (int i = 0; i < 40; ++i) clip->decodeNextFrame();
  ASSERT_TRUE(clip->restarted());
  ASSERT_FALSE(clip->endOfStream());
  const int ready_before = clip->frameQueue().readyCount();
  ASSERT_GT(ready_before, 5);

  // 1.8 + 0.5 = 2.3 s wraps to 0.3 s in the 2 s loop and starts iteration 1.
  clip->update(0.5f);
  EXPECT_NEAR(clip->timer().getTime(), 0.3f, 1e-4);
  EXPECT_FALSE(clip->restarted());
  EXPECT_EQ(clip->iteration(), 1);
  TheoraVideoFrame* head = clip->frameQueue().firstAvailableFrame();
  ASSERT_NE(head, nullptr);
  EXPECT_NEAR(head->time, 0.3f, 1e-4);
  EXPECT_EQ(head->iteration, 1);
  const int head_number = head->frame_number;
  // At 25 frames a second the frame due at 1.8 s is 45, so the head is a first-pass frame retimed
  // to 0.3 s.
  EXPECT_GE(head_number, 45);
  // The pattern clip has 50 frames (2 s at 25 a second); frames from the head up to 49 belong to
  // the first pass.
  const int first_pass_left = 50 - head_number;
  std::vector<int> kept;
  for (TheoraVideoFrame* frame : clip->frameQueue().readyFramesAfterHead()) {
    kept.push_back(frame->frame_number);
  }
  ASSERT_EQ(static_cast<int>(kept.size()), ready_before - first_pass_left);
  // The frames kept after the head are the rewound file's frames, in order from 0.
  for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i], static_cast<int>(i));
  EXPECT_TRUE(log_.contains("dropped " + std::to_string(first_pass_left) + " end frames"));

  // The retimed frame is the one shown now; then playback goes on in the second pass.
  EXPECT_EQ(Step(*clip, 0), head_number);
  int shown = -1;
  for (int i = 0; i < 10; ++i) shown = Step(*clip, 0.047f);
  // 0.3 + 10 x 0.047 = 0.77 s, and floor(0.77 x 25) = 19.
  EXPECT_NEAR(clip->timer().getTime(), 0.77f, 1e-4);
  EXPECT_EQ(shown, 19);
}

struct BrokenCase {
  const char* file;
  const char* message;
};

TEST_F(VideoClipTest, BrokenStreamsFailWithTheirMessage) {
  const BrokenCase cases[] = {
      {"bad_setup.ogv", "Error parsing Theora stream headers."},
      {"bad_vorbis.ogv", "Error parsing vorbis stream headers"},
      {"huge.ogv", "invalid theora stream"},
      {"truncated.ogv", "End of file found prematurely"},
      {"not_video.ogv", "End of file found prematurely"},
      {"audio_only.ogv", "invalid stream"},
  };
  // Each broken fixture must throw TheoraGenericException with its message; open() returning
  // normally is a failure.
  for (const BrokenCase& c : cases) {
    try {
      open(c.file);
      ADD_FAILURE() << c.file << " was accepted";
    } catch (const TheoraGenericException& error) {
      EXPECT_EQ(error.message(), c.message) << c.file;
      EXPECT_EQ(error.typeName(), "TheoraGenericException");
    }
  }
  // No failed clip stays registered with the manager.
  EXPECT_EQ(manager_.clipCount(), 0u);
  EXPECT_TRUE(log_.contains("video picture 4096x4096 (coded 4096x4096) is not supported"));
}

TEST_F(VideoClipTest, DestroyingAClipLogsAndForgetsIt) {
  TheoraVideoClip* clip = open("solid.ogv");
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(manager_.clipCount(), 1u);
  // Destroying a clip through the manager unregisters it and logs both lines.
  manager_.destroyVideoClip(clip);
  EXPECT_EQ(manager_.clipCount(), 0u);
  EXPECT_TRUE(log_.contains("Destroying video clip: solid.ogv"));
  EXPECT_TRUE(log_.contains("Destroyed video."));
}

}  // namespace
}  // namespace quib
