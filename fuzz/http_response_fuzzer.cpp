// HTTP responses as the client receives them. The bytes are fed once whole and once in small
// pieces: a response must read the same however the network splits it.
#include <algorithm>
#include <string>

#include "fuzz_support.h"
#include "net/http_error.h"
#include "net/http_response.h"

namespace {

// Everything the client learns from one response, for comparing two readings.
struct Outcome {
  std::string text;
  bool operator==(const Outcome&) const = default;
};

// Feeds data in pieces of 1 to max_piece bytes (max_piece 0: all at once), then closes the
// connection if the response is still open.
Outcome Read(const std::string& method, const uint8_t* data, size_t size, size_t max_piece) {
  Outcome outcome;
  std::string body;
  int begins = 0, completes = 0;
  quib::http::ResponseCallbacks callbacks;
  callbacks.begin = [&](const quib::http::Response&) { ++begins; };
  callbacks.data = [&](const quib::http::Response&, const unsigned char* bytes, size_t count) {
    body.append(reinterpret_cast<const char*>(bytes), count);
  };
  callbacks.complete = [&](const quib::http::Response&) { ++completes; };
  quib::http::Response response(method, callbacks);
  std::string error;
  try {
    size_t offset = 0, piece = 1;
    while (offset < size && !response.completed()) {
      size_t count = max_piece ? std::min(piece, size - offset) : size - offset;
      size_t used = response.pump(data + offset, count);
      if (used > count || (used < count && !response.completed())) __builtin_trap();
      offset += used;
      if (max_piece) piece = piece % max_piece + 1;
    }
    if (!response.completed()) response.notifyconnectionclosed();
  } catch (const quib::http::Wobbly& wobbly) {
    error = wobbly.what();
  }
  if (begins > 1 || completes > 1) __builtin_trap();
  if (static_cast<int64_t>(body.size()) != response.bytesread()) __builtin_trap();
  outcome.text = std::to_string(response.getstatus()) + "|" + response.getreason() + "|" +
                 std::to_string(begins) + std::to_string(completes) + "|" + error + "|" + body;
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const char* method : {"GET", "HEAD"}) {
    Outcome whole = Read(method, data, size, 0);
    Outcome pieces = Read(method, data, size, 7);
    if (!(whole == pieces)) __builtin_trap();
  }
  return 0;
}
