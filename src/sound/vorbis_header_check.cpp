#include "sound/vorbis_header_check.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>

namespace quib {
namespace {

constexpr size_t kReadPiece = 4096;

// The libogg and libvorbis state of one check.
struct HeaderCheck {
  ogg_sync_state sync{};
  ogg_stream_state stream{};
  bool stream_started = false;
  vorbis_info info{};
  vorbis_comment comment{};
  int headers = 0;

  HeaderCheck() {
    ogg_sync_init(&sync);
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
  }
  ~HeaderCheck() {
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    if (stream_started) ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
  }
  HeaderCheck(const HeaderCheck&) = delete;
  HeaderCheck& operator=(const HeaderCheck&) = delete;

  // Hands the packets of a page of the first stream to libvorbis; false on a bad header.
  bool takePage(ogg_page& page) {
    if (!stream_started) {
      if (ogg_stream_init(&stream, ogg_page_serialno(&page)) != 0) return false;
      stream_started = true;
    }
    // The decoder reads the header pages one after the other, whatever stream they say they
    // belong to: a page of another stream among them is refused.
    if (ogg_page_serialno(&page) != stream.serialno) return false;
    if (ogg_stream_pagein(&stream, &page) != 0) return false;
    ogg_packet packet;
    while (headers < 3) {
      const int result = ogg_stream_packetout(&stream, &packet);
      if (result == 0) break;
      if (result < 0 || vorbis_synthesis_headerin(&info, &comment, &packet) != 0) return false;
      ++headers;
    }
    return true;
  }
};

}  // namespace

bool VorbisHeadersValid(SoundFileReader& file) {
  const size_t start = file.Tell();
  bool valid = true;
  {
    HeaderCheck check;
    while (valid && check.headers < 3) {
      ogg_page page;
      const int result = ogg_sync_pageout(&check.sync, &page);
      if (result > 0) {
        valid = check.takePage(page);
      } else if (result < 0) {
        valid = false;  // bytes that are no page (or a page whose checksum fails)
      } else {
        char* buffer = ogg_sync_buffer(&check.sync, kReadPiece);
        const size_t count = buffer ? file.Read(buffer, kReadPiece) : 0;
        if (count == 0 || ogg_sync_wrote(&check.sync, static_cast<long>(count)) != 0) valid = false;
      }
    }
  }
  if (!file.Seek(start)) valid = false;
  return valid;
}

}  // namespace quib
