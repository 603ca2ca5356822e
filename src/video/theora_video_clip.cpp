/*
 * Turns an Ogg file into RGB frames through libogg and libtheora. Construction reads the headers,
 * checks the picture, creates the decoder, sizes the frame queue and scans the file's end for the
 * duration. It then rewinds and reads the headers again, so decoding starts at the first data
 * page. Each decodeNextFrame pulls packets, reading pages on demand, and converts one timely
 * picture into a claimed queue frame; getNextFrame picks the head for the timer's time. On a
 * looping clip, end of file calls restart and starts a new pass, and update later wraps the timer
 * and re-times leftover frames.
 */
#include "video/theora_video_clip.h"

#include <ogg/ogg.h>
#include <theora/theoradec.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "diag/log.h"
#include "video/theora_exception.h"
#include "video/yuv_conversion.h"

namespace quib {
namespace {

constexpr int kReadSize = 4096;
// The duration is searched in the last pieces of the file, at most this far from the end.
constexpr int kDurationScanLimit = 40960;

// The next complete page in the buffer, skipping bytes that are no page.
bool NextPage(ogg_sync_state& sync, ogg_page& page) {
  int result;
  // ogg_sync_pageout returns negative after skipping unsynced bytes, zero when more data is needed
  // and positive for a page, so only the negative case loops.
  while ((result = ogg_sync_pageout(&sync, &page)) < 0) {
    // Bytes that were no page have been skipped; look again.
  }
  return result > 0;
}

}  // namespace

// The libogg, libtheora and libvorbis state of a clip.
struct TheoraVideoClip::Decoding {
  ogg_sync_state sync{};
  ogg_stream_state theora_stream{};
  ogg_stream_state vorbis_stream{};
  bool theora_found = false;
  bool vorbis_found = false;
  int theora_headers = 0;
  int vorbis_headers = 0;
  th_info info{};
  th_comment comment{};
  th_setup_info* setup = nullptr;
  th_dec_ctx* decoder = nullptr;
  vorbis_info vorbis{};
  vorbis_comment vorbis_tags{};

  Decoding() {
    ogg_sync_init(&sync);
    th_info_init(&info);
    th_comment_init(&comment);
    vorbis_info_init(&vorbis);
    vorbis_comment_init(&vorbis_tags);
  }
  ~Decoding() {
    clearHeaders();
    th_info_clear(&info);
    th_comment_clear(&comment);
    vorbis_info_clear(&vorbis);
    vorbis_comment_clear(&vorbis_tags);
    ogg_sync_clear(&sync);
  }
  Decoding(const Decoding&) = delete;
  Decoding& operator=(const Decoding&) = delete;

  void freeDecoder() {
    if (decoder) th_decode_free(decoder);
    decoder = nullptr;
  }
  // Back to the state before any header was read.
  void clearHeaders() {
    freeDecoder();
    if (setup) th_setup_free(setup);
    setup = nullptr;
    if (theora_found) ogg_stream_clear(&theora_stream);
    if (vorbis_found) ogg_stream_clear(&vorbis_stream);
    theora_found = vorbis_found = false;
    theora_headers = vorbis_headers = 0;
    th_info_clear(&info);
    th_comment_clear(&comment);
    vorbis_info_clear(&vorbis);
    vorbis_comment_clear(&vorbis_tags);
    th_info_init(&info);
    th_comment_init(&comment);
    vorbis_info_init(&vorbis);
    vorbis_comment_init(&vorbis_tags);
    ogg_sync_reset(&sync);
  }
};

TheoraVideoClip::TheoraVideoClip(std::unique_ptr<TheoraDataSource> source, int precache_count)
    : name_(source->description()),
      source_(std::move(source)),
      timer_(std::make_unique<TheoraTimer>()),
      decoding_(std::make_unique<Decoding>()),
      precache_count_(precache_count) {
  load();
}

TheoraVideoClip::~TheoraVideoClip() = default;

bool TheoraVideoClip::bufferData() {
  // ogg_sync_buffer returns space for kReadSize bytes, and ogg_sync_wrote commits only the bytes
  // actually read.
  char* buffer = ogg_sync_buffer(&decoding_->sync, kReadSize);
  int bytes = source_->read(buffer, kReadSize);
  if (bytes <= 0) return false;
  ogg_sync_wrote(&decoding_->sync, bytes);
  return true;
}

void TheoraVideoClip::queuePages() {
  Decoding& d = *decoding_;
  ogg_page page;
  while (NextPage(d.sync, page)) {
    // Audio pages are not kept: the engine plays no video sound.
    if (d.theora_found && ogg_page_serialno(&page) == d.theora_stream.serialno) {
      ogg_stream_pagein(&d.theora_stream, &page);
    }
  }
}

void TheoraVideoClip::readHeaders() {
  Decoding& d = *decoding_;
  // Frees any earlier decoder, setup and streams, so headers can be read again after the source is
  // rewound.
  d.clearHeaders();
  // The first pages start the logical streams; the first page that does not ends them.
  bool streams_started = false;
  while (!streams_started) {
    if (!bufferData()) QUIB_THEORA_THROW("End of file found prematurely");
    ogg_page page;
    while (!streams_started && NextPage(d.sync, page)) {
      // A page that does not begin a stream ends the header group. libogg accepts a page only into
      // the stream with its serial number, so offering it to both streams is harmless.
      if (!ogg_page_bos(&page)) {
        if (d.theora_found) ogg_stream_pagein(&d.theora_stream, &page);
        if (d.vorbis_found) ogg_stream_pagein(&d.vorbis_stream, &page);
        streams_started = true;
        break;
      }
      // A temporary stream probes each beginning page; its first packet decides whether it is the
      // Theora or the Vorbis stream.
      ogg_stream_state test;
      ogg_stream_init(&test, ogg_page_serialno(&page));
      ogg_stream_pagein(&test, &page);
      ogg_packet packet;
      bool kept = false;
      if (ogg_stream_packetout(&test, &packet) == 1) {
        if (!d.theora_found && th_decode_headerin(&d.info, &d.comment, &d.setup, &packet) > 0) {
          // The copied state takes over the probe's buffers, so the probe is cleared only when it
          // was not kept.
          std::memcpy(&d.theora_stream, &test, sizeof test);
          d.theora_found = true;
          d.theora_headers = 1;
          kept = true;
        } else if (!d.vorbis_found &&
                   vorbis_synthesis_headerin(&d.vorbis, &d.vorbis_tags, &packet) == 0) {
          std::memcpy(&d.vorbis_stream, &test, sizeof test);
          d.vorbis_found = true;
          d.vorbis_headers = 1;
          kept = true;
        }
      }
      if (!kept) ogg_stream_clear(&test);
    }
  }
  // Vorbis is optional, but a file without a Theora stream is refused.
  if (!d.theora_found) QUIB_THEORA_THROW("invalid stream");

  // Theora and Vorbis each have three header packets. th_decode_headerin returns positive for a
  // header, and zero for the first video packet, which counts as an error here.
  while (d.theora_headers < 3 || (d.vorbis_found && d.vorbis_headers < 3)) {
    ogg_packet packet;
    int result;
    while (d.theora_headers < 3 && (result = ogg_stream_packetout(&d.theora_stream, &packet))) {
      if (result < 0 || th_decode_headerin(&d.info, &d.comment, &d.setup, &packet) <= 0) {
        QUIB_THEORA_THROW("Error parsing Theora stream headers.");
      }
      ++d.theora_headers;
    }
    while (d.vorbis_found && d.vorbis_headers < 3 &&
           (result = ogg_stream_packetout(&d.vorbis_stream, &packet))) {
      if (result < 0 || vorbis_synthesis_headerin(&d.vorbis, &d.vorbis_tags, &packet) != 0) {
        QUIB_THEORA_THROW("Error parsing vorbis stream headers");
      }
      ++d.vorbis_headers;
    }
    if (d.theora_headers >= 3 && (!d.vorbis_found || d.vorbis_headers >= 3)) break;
    ogg_page page;
    if (NextPage(d.sync, page)) {
      if (ogg_page_serialno(&page) == d.theora_stream.serialno) {
        ogg_stream_pagein(&d.theora_stream, &page);
      } else if (d.vorbis_found && ogg_page_serialno(&page) == d.vorbis_stream.serialno) {
        ogg_stream_pagein(&d.vorbis_stream, &page);
      }
    } else if (!bufferData()) {
      QUIB_THEORA_THROW("End of file found prematurely");
    }
  }
  // Pages read together with the headers belong to the picture data.
  queuePages();
}

void TheoraVideoClip::checkPictureSize() {
  const th_info& info = decoding_->info;
  // 64-bit values keep width times height from overflowing. A 4096x600 picture fits both side
  // limits but has 2,457,600 pixels, over the 2,088,960 allowed.
  const int64_t width = info.pic_width;
  const int64_t height = info.pic_height;
  const bool picture_fits = width > 0 && height > 0 && width <= kMaxVideoSide &&
                            height <= kMaxVideoSide && width * height <= kMaxVideoPixels;
  // The coded frame only pads the picture (its offsets are at most 255 on each side).
  const bool frame_fits = info.frame_width <= width + 512 && info.frame_height <= height + 512 &&
                          info.pic_x + width <= info.frame_width &&
                          info.pic_y + height <= info.frame_height;
  if (!picture_fits || !frame_fits) {
    LogPrintf("video picture %ux%u (coded %ux%u) is not supported; the largest is %d pixels",
              info.pic_width, info.pic_height, info.frame_width, info.frame_height,
              static_cast<int>(kMaxVideoPixels));
    QUIB_THEORA_THROW("invalid theora stream");
  }
  // The YUV conversion below handles only these three chroma layouts.
  if (info.pixel_fmt != TH_PF_420 && info.pixel_fmt != TH_PF_422 && info.pixel_fmt != TH_PF_444) {
    QUIB_THEORA_THROW("invalid theora stream");
  }
  // Both parts of the frame rate are divisors later on.
  if (info.fps_numerator == 0 || info.fps_denominator == 0) {
    QUIB_THEORA_THROW("invalid theora stream");
  }
}

void TheoraVideoClip::createDecoder() {
  Decoding& d = *decoding_;
  d.freeDecoder();
  // th_decode_alloc uses the setup read with the headers, so readHeaders must come first.
  d.decoder = th_decode_alloc(&d.info, d.setup);
  if (!d.decoder) QUIB_THEORA_THROW("invalid theora stream");
}

void TheoraVideoClip::load() {
  LogPrintf("-----");
  readHeaders();
  checkPictureSize();
  createDecoder();
  const th_info& info = decoding_->info;
  width_ = static_cast<int>(info.pic_width);
  height_ = static_cast<int>(info.pic_height);
  stride_ = width_;
  // 30000/1001 gives 29.97 frames a second and a frame duration of 1001/30000, about 0.0334
  // seconds.
  fps_ = static_cast<double>(info.fps_numerator) / info.fps_denominator;
  // Seconds per frame from the whole rate, so 30000/1001 plays at 29.97 frames a second.
  frame_duration_ =
      static_cast<float>(info.fps_denominator / static_cast<double>(info.fps_numerator));
  LogPrintf("width: %d, height: %d, fps: %g", width_, height_, fps_);
  frame_queue_ = std::make_unique<TheoraFrameQueue>(precache_count_, stride_, height_);
  // findDuration moves the source and needs the decoder for granule conversion.
  findDuration();
  source_->seek(0);
  // The scan left the sync buffer mid-file, so the headers are read again from the start, and the
  // decoder they freed is created anew.
  readHeaders();
  createDecoder();
  LogPrintf("-----");
}

void TheoraVideoClip::findDuration() {
  Decoding& d = *decoding_;
  const uint64_t size = source_->size();
  std::vector<char> piece(kReadSize);
  int64_t last_index = -1;
  uint64_t scanned_from = size;
  // Reads at most ten 4096-byte pieces backwards from the end, stopping once a Theora page with a
  // granule position is found. For a 10,000-byte file it reads from 5,904, then 1,808, then 0, and
  // stops there.
  for (int k = 1; last_index < 0 && k * kReadSize <= kDurationScanLimit && scanned_from > 0; ++k) {
    // A file shorter than the piece is scanned from its start.
    const uint64_t back = static_cast<uint64_t>(k) * kReadSize;
    scanned_from = size > back ? size - back : 0;
    source_->seek(scanned_from);
    int bytes = source_->read(piece.data(), kReadSize);
    if (bytes <= 0) continue;
    // A separate sync state keeps the clip's own page buffer untouched.
    ogg_sync_state scan;
    ogg_sync_init(&scan);
    char* buffer = ogg_sync_buffer(&scan, bytes);
    std::memcpy(buffer, piece.data(), static_cast<size_t>(bytes));
    ogg_sync_wrote(&scan, bytes);
    ogg_page page;
    int result;
    while ((result = ogg_sync_pageout(&scan, &page)) != 0) {
      if (result < 0) continue;  // skipped bytes before a page
      if (ogg_page_serialno(&page) != d.theora_stream.serialno) continue;
      int64_t granule = ogg_page_granulepos(&page);
      if (granule < 0) continue;
      last_index = std::max<int64_t>(last_index, th_granule_frame(d.decoder, granule));
    }
    ogg_sync_clear(&scan);
  }
  // Without such a page the duration stays -1 and num_frames_ stays 0; decodeNextFrame later
  // raises duration_ as frames are decoded.
  if (last_index < 0) {
    LogPrintf("unable to determine file duration!");
    return;
  }
  // The last frame index 299 at 30/1 frames a second gives 300 frames and a duration of 10
  // seconds.
  num_frames_ = static_cast<int>(last_index + 1);
  duration_ = static_cast<float>(static_cast<double>(last_index + 1) *
                                 decoding_->info.fps_denominator / decoding_->info.fps_numerator);
  LogPrintf("duration: %.3f seconds", static_cast<double>(duration_));
}

void TheoraVideoClip::packetTiming(int64_t granule, float& time, int& frame_number) {
  const th_info& info = decoding_->info;
  const int64_t index = th_granule_frame(decoding_->decoder, granule);
  frame_number = static_cast<int>(index);
  // The end of the frame's display interval.
  time = static_cast<float>(static_cast<double>(index + 1) * info.fps_denominator /
                            info.fps_numerator);
}

bool TheoraVideoClip::readData() {
  if (!bufferData()) {
    // A looping clip rewinds instead of ending. This call still returns false, so the current
    // frame is released and the next call decodes from the file's start.
    if (auto_restart_) {
      restart();
      return false;
    }
    end_of_stream_ = true;
    return false;
  }
  queuePages();
  return true;
}

void TheoraVideoClip::decodeNextFrame() {
  if (end_of_stream_) return;
  TheoraVideoFrame* frame = frame_queue_->requestEmptyFrame();
  // A full queue means no decoding this call.
  if (!frame) return;
  Decoding& d = *decoding_;
  float time = 0;
  int frame_number = 0;
  for (;;) {
    ogg_packet packet;
    const int result = ogg_stream_packetout(&d.theora_stream, &packet);
    if (result == 0) {
      if (!readData()) {
        // The frame goes back unused, keeping its place in the queue.
        frame->in_use = false;
        return;
      }
      continue;
    }
    if (result < 0) continue;  // a gap in the stream
    ogg_int64_t granule = -1;
    // Packets the decoder rejects, such as header packets met again after a rewind, are skipped,
    // as are packets without a granule position.
    if (th_decode_packetin(d.decoder, &packet, &granule) < 0 || granule < 0) continue;
    packetTiming(granule, time, frame_number);
    if (time > duration_) duration_ = time;
    // A late packet is still fed to the decoder, since later pictures are predicted from it. Right
    // after a rewind the timer is still near the old pass's end, so restarted_ keeps new frames
    // from all counting as late.
    if (timer_->getTime() > time && !restarted_) {
      ++dropped_;  // late: decoded for the next pictures, never converted
      continue;
    }
    break;
  }
  frame->time = time - frame_duration_;
  frame->iteration = iteration_;
  frame->pass = decode_pass_;
  frame->frame_number = frame_number;

  th_ycbcr_buffer planes;
  th_decode_ycbcr_out(d.decoder, planes);
  YuvPicture picture;
  for (int i = 0; i < 3; ++i) {
    picture.planes[i] = {planes[i].data, planes[i].stride, planes[i].width, planes[i].height};
  }
  // 4:2:0 halves both chroma directions, 4:2:2 only the horizontal one, and 4:4:4 neither.
  picture.x_shift = d.info.pixel_fmt == TH_PF_444 ? 0 : 1;
  picture.y_shift = d.info.pixel_fmt == TH_PF_420 ? 1 : 0;
  picture.picture_x = static_cast<int>(d.info.pic_x);
  picture.picture_y = static_cast<int>(d.info.pic_y);
  // Rows are stride_ pixels of three bytes, matching the queue's buffer size.
  ConvertYuvToRgb(picture, width_, height_, frame->pixels.data(), static_cast<size_t>(stride_) * 3);
  frame->ready = true;
}

TheoraVideoFrame* TheoraVideoClip::getNextFrame() {
  if (seek_target_ >= 0) return nullptr;
  const float time = timer_->getTime();
  for (;;) {
    TheoraVideoFrame* frame = frame_queue_->firstAvailableFrame();
    if (!frame) return nullptr;
    // The head's picture starts later than now, so nothing is shown yet.
    if (time < frame->time) return nullptr;
    // Shows the head while the time lies within its interval, or when it is the only ready frame.
    // With frames of 0.04 seconds, a head at 1.00 and the time at 1.10, it is stale and popped
    // when another frame is ready.
    if (!(time > frame->time + frame_duration_) || frame_queue_->readyCount() < 2) {
      shown_iteration_ = frame->iteration;
      return frame;
    }
    // The next pass's first frames wait until the timer has wrapped.
    if (restarted_ && frame->time < 2.0f) return nullptr;
    ++displayed_;
    ++dropped_;
    frame_queue_->pop();
  }
}

void TheoraVideoClip::popFrame() { frame_queue_->pop(); }

void TheoraVideoClip::update(float dt) {
  if (timer_->isPaused()) return;
  timer_->update(dt);
  const float time = timer_->getTime();
  // Wraps only once the file has been rewound (restarted_). Duration 10 and time 10.03 put the
  // timer at 0.03.
  if (duration_ <= 0 || time < duration_ || !auto_restart_ || !restarted_) return;
  iteration_ = iteration_ ? 0 : 1;
  timer_->seek(time - duration_);
  restarted_ = false;
  // Frames left from the pass that ended: the first is shown now, the later ones are dropped.
  // Frames already decoded from the rewound file stay: they cannot be decoded again.
  int visited = 0;
  if (TheoraVideoFrame* head = frame_queue_->firstAvailableFrame()) {
    // The head left from the ended pass is re-timed to the wrapped time, so it shows at once.
    head->time = time - duration_;
    head->iteration = head->iteration ? 0 : 1;
    ++visited;
    for (TheoraVideoFrame* frame : frame_queue_->readyFramesAfterHead()) {
      // The first frame of the current pass ends the run of leftovers.
      if (frame->pass == decode_pass_) break;
      ++visited;
      // Leftovers timed past half a second would wait for the timer to come around again, so they
      // are freed.
      if (frame->time > 0.5f) {
        frame_queue_->discard(frame);
        ++dropped_;
      }
    }
  }
  if (visited > 0) LogPrintf("dropped %d end frames", visited);
}

void TheoraVideoClip::restart() {
  const bool was_running = !timer_->isPaused();
  // The timer is paused while the decoder and streams are reset and resumes afterwards.
  if (was_running) timer_->pause();
  Decoding& d = *decoding_;
  // A fresh decoder carries no reference picture from the end of the file into the new pass.
  createDecoder();
  ogg_stream_reset(&d.theora_stream);
  ogg_sync_reset(&d.sync);
  source_->seek(0);
  end_of_stream_ = false;
  restarted_ = true;
  // Frames decoded from now on carry the new pass number, which lets update tell them from
  // leftovers.
  ++decode_pass_;
  if (was_running) timer_->play();
}

}  // namespace quib
