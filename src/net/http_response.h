// The response state machine of the HTTP client: it is fed whatever bytes the socket
// delivered, in any split, and reports the response through three callbacks. The body is
// never buffered; only the current line is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace quib::http {

class Response;

// Each callback may be empty. Data arrives in pieces, in order.
struct ResponseCallbacks {
  std::function<void(const Response&)> begin;
  std::function<void(const Response&, const unsigned char* data, size_t count)> data;
  std::function<void(const Response&)> complete;
};

// Past these sizes a response fails with a clear text instead of growing without end.
struct ResponseLimits {
  size_t max_line = 16 * 1024;            // one status, header, chunk-size or trailer line
  size_t max_header_bytes = 64 * 1024;    // all header (or trailer) lines together
  int64_t max_body = 256LL * 1024 * 1024; // body bytes
};

enum class ResponseState { STATUSLINE, HEADERS, BODY, CHUNKLEN, CHUNKEND, TRAILERS, COMPLETE };

class Response {
 public:
  // callbacks must outlive the response.
  Response(std::string method, const ResponseCallbacks& callbacks, ResponseLimits limits = {});

  // Consumes bytes until they run out or the response is complete; returns how many it used.
  // Throws Wobbly on a malformed response or past a limit.
  size_t pump(const unsigned char* data, size_t count);
  // The peer closed the connection: completes a body that runs to the end of the connection,
  // throws Wobbly "Connection closed unexpectedly" for anything unfinished.
  void notifyconnectionclosed();

  ResponseState state() const { return state_; }
  bool completed() const { return state_ == ResponseState::COMPLETE; }
  int getstatus() const { return status_; }
  const std::string& getreason() const { return reason_; }
  const std::string& versiontext() const { return version_text_; }
  int version() const { return version_; }  // 10 or 11
  // The header's value (the last one sent), null when absent. The name is matched ignoring case.
  const std::string* getheader(std::string_view name) const;
  bool willclose() const { return will_close_; }
  bool chunked() const { return chunked_; }
  int64_t length() const { return length_; }  // -1 unknown
  int64_t bytesread() const { return bytes_read_; }

 private:
  void processLine();
  void processStatusLine();
  void processHeaderLine();
  void processChunkLength();
  void processTrailerLine();
  void storeHeader();
  void beginBody();
  size_t readChunkedBody(const unsigned char* data, size_t count);
  size_t readPlainBody(const unsigned char* data, size_t count);
  void countBody(size_t count);
  void finish();

  std::string method_;
  const ResponseCallbacks& callbacks_;
  ResponseLimits limits_;
  ResponseState state_ = ResponseState::STATUSLINE;
  std::string version_text_;
  int status_ = 0;
  std::string reason_;
  int version_ = 11;
  std::map<std::string, std::string> headers_;
  int64_t bytes_read_ = 0;
  bool chunked_ = false;
  int64_t chunk_left_ = 0;
  int64_t length_ = -1;
  bool will_close_ = false;
  std::string line_;
  std::string header_accumulator_;
  size_t header_bytes_ = 0;
};

}  // namespace quib::http
