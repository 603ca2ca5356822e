/*
 * Parses one HTTP/1.x response incrementally, from whatever bytes the connection hands it. Outside
 * the body, bytes build lines that drive a state machine: the status line, then the headers, with
 * folding and 100 Continue. After that comes either a plain body, sized by Content-Length or
 * running to the connection's close, or a chunked body with size lines and trailers. begin fires
 * once the headers are in, data fires for each body piece and complete fires on finish. Limits
 * bound line length, header bytes and body size, and every failure throws Wobbly.
 */
#include "net/http_response.h"

#include <utility>

#include "base/ascii.h"
#include "net/http_error.h"

namespace quib::http {
namespace {

// Header names are stored lowercase and getheader lowercases its argument, so header lookups
// ignore case.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = AsciiLower(c);
  return lower;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimTrailingBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = AsciiLower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Digits only (base 10 or 16), at least one, no sign, within 63 bits; false otherwise.
bool ParseCount(std::string_view digits, int base, int64_t& value) {
  if (digits.empty()) return false;
  constexpr int64_t kMax = INT64_MAX;
  int64_t result = 0;
  for (char c : digits) {
    int digit = base == 16 ? HexDigit(c) : ((c >= '0' && c <= '9') ? c - '0' : -1);
    if (digit < 0 || digit >= base) return false;
    // Rejects the digit that would push result * base + digit past INT64_MAX, before computing it.
    // Example in base 10: a result of 922337203685477580 accepts the digit 7 but not 8.
    if (result > (kMax - digit) / base) return false;
    result = result * base + digit;
  }
  value = result;
  return true;
}

std::string Quoted(const char* what, std::string_view text) {
  return std::string(what) + " (" + std::string(text) + ")";
}

}  // namespace

Response::Response(std::string method, const ResponseCallbacks& callbacks, ResponseLimits limits)
    : method_(std::move(method)), callbacks_(callbacks), limits_(limits) {}

const std::string* Response::getheader(std::string_view name) const {
  auto found = headers_.find(Lower(name));
  return found == headers_.end() ? nullptr : &found->second;
}

size_t Response::pump(const unsigned char* data, size_t count) {
  size_t used = 0;
  // Returns how many bytes it used and stops at completion, so the bytes of the next response stay
  // with the caller.
  while (used < count && state_ != ResponseState::COMPLETE) {
    if (state_ == ResponseState::BODY) {
      used += chunked_ ? readChunkedBody(data + used, count - used)
                       : readPlainBody(data + used, count - used);
      continue;
    }
    // Carriage returns are dropped, so lines that end in a bare line feed are accepted as well.
    char c = static_cast<char>(data[used++]);
    if (c == '\n') {
      processLine();
      line_.clear();
    } else if (c != '\r') {
      // The limit counts only the characters kept in the line, without CR and LF.
      if (line_.size() >= limits_.max_line) throw Wobbly("Line too long");
      line_.push_back(c);
    }
  }
  return used;
}

void Response::notifyconnectionclosed() {
  if (state_ == ResponseState::COMPLETE) return;
  // Only a body with neither chunking nor a length ends with the connection; any other response
  // cut short by the close fails.
  if (state_ == ResponseState::BODY && !chunked_ && length_ < 0) {
    finish();
    return;
  }
  throw Wobbly("Connection closed unexpectedly");
}

void Response::processLine() {
  switch (state_) {
    case ResponseState::STATUSLINE: processStatusLine(); break;
    case ResponseState::HEADERS: processHeaderLine(); break;
    case ResponseState::CHUNKLEN: processChunkLength(); break;
    // The line after a chunk's data is only its line break, and is skipped unread.
    case ResponseState::CHUNKEND: state_ = ResponseState::CHUNKLEN; break;
    case ResponseState::TRAILERS: processTrailerLine(); break;
    case ResponseState::BODY:
    case ResponseState::COMPLETE: break;
  }
}

void Response::processStatusLine() {
  std::string_view line(line_);
  size_t at = 0;
  auto skip_blanks = [&] { while (at < line.size() && IsBlank(line[at])) ++at; };
  auto word = [&] {
    size_t start = at;
    while (at < line.size() && !IsBlank(line[at])) ++at;
    return line.substr(start, at - start);
  };
  skip_blanks();
  std::string_view version = word();
  skip_blanks();
  std::string_view status_text = word();
  skip_blanks();
  int64_t status = 0;
  // The status must be all digits, from 100 to 999, and is checked before the version. Example:
  // "HTTP/1.1 404 Not Found" gives version 11, status 404 and reason "Not Found", with inner
  // blanks kept in the reason.
  if (!ParseCount(status_text, 10, status) || status < 100 || status > 999) {
    throw Wobbly(Quoted("BadStatusLine", line));
  }
  version_text_ = std::string(version);
  status_ = static_cast<int>(status);
  reason_ = std::string(line.substr(at));
  if (version == "HTTP/1.0") {
    version_ = 10;
  } else if (!version.starts_with("HTTP/1.")) {
    throw Wobbly(Quoted("UnknownProtocol", version));
  } else {
    version_ = 11;
  }
  state_ = ResponseState::HEADERS;
  header_accumulator_.clear();
  header_bytes_ = 0;
}

void Response::processHeaderLine() {
  // Every header line, folded lines included, counts toward max_header_bytes, without its line
  // break.
  header_bytes_ += line_.size();
  if (header_bytes_ > limits_.max_header_bytes) throw Wobbly("Headers too large");
  if (!line_.empty() && IsBlank(line_[0])) {
    // A folded line continues the previous header.
    size_t start = line_.find_first_not_of(" \t");
    header_accumulator_ += ' ';
    header_accumulator_ += line_.substr(start == std::string::npos ? line_.size() : start);
    return;
  }
  // A new header line, or the empty end line, closes the header collected so far.
  storeHeader();
  if (!line_.empty()) {
    header_accumulator_ = line_;
    return;
  }
  if (status_ == 100) {
    // The real status line follows.
    state_ = ResponseState::STATUSLINE;
    return;
  }
  beginBody();
}

void Response::storeHeader() {
  if (header_accumulator_.empty()) return;
  std::string_view text(header_accumulator_);
  // A line without a colon becomes a name with an empty value, and a repeated name keeps only its
  // last value. Only leading blanks are removed from the value, so readers trim the trailing ones
  // themselves.
  size_t colon = text.find(':');
  std::string_view name = text.substr(0, colon);
  std::string_view value;
  if (colon != std::string_view::npos) {
    value = text.substr(colon + 1);
    while (!value.empty() && IsBlank(value.front())) value.remove_prefix(1);
  }
  headers_[Lower(name)] = std::string(value);
  header_accumulator_.clear();
}

void Response::beginBody() {
  const std::string* transfer_encoding = getheader("transfer-encoding");
  chunked_ = transfer_encoding &&
             EqualsIgnoringCase(TrimTrailingBlanks(*transfer_encoding), "chunked");
  chunk_left_ = -1;

  const std::string* connection = getheader("connection");
  // HTTP/1.1 keeps the connection open unless it says Connection: close. HTTP/1.0 closes it unless
  // a Keep-Alive header is present.
  if (version_ == 11) {
    will_close_ = connection && EqualsIgnoringCase(TrimTrailingBlanks(*connection), "close");
  } else {
    will_close_ = getheader("keep-alive") == nullptr;
  }

  length_ = -1;
  const std::string* content_length = getheader("content-length");
  // Content-Length is ignored for chunked bodies.
  if (content_length && !chunked_) {
    std::string_view digits = TrimTrailingBlanks(*content_length);
    if (!ParseCount(digits, 10, length_)) throw Wobbly(Quoted("Bad Content-Length", digits));
    if (length_ > limits_.max_body) throw Wobbly("Body too large");
  }
  // These responses carry no body, whatever their headers say.
  if ((status_ >= 100 && status_ <= 199) || status_ == 204 || status_ == 304 ||
      method_ == "HEAD") {
    length_ = 0;
  }
  // With neither a length nor chunking, the body runs to the close, so the connection cannot carry
  // another response.
  if (!will_close_ && !chunked_ && length_ < 0) will_close_ = true;

  // begin runs before any data callback, and for an empty body it runs before complete.
  if (callbacks_.begin) callbacks_.begin(*this);
  if (chunked_) {
    state_ = ResponseState::CHUNKLEN;
  } else if (length_ == 0) {
    // Nothing follows: the response is complete now, not when more bytes happen to arrive.
    finish();
  } else {
    state_ = ResponseState::BODY;
  }
}

void Response::processChunkLength() {
  // Hexadecimal digits, optionally followed by blanks and an extension after ';'.
  std::string_view line(line_);
  // Example: "1a ; name=x" gives 26, while "1a x" or an empty line throws.
  size_t end = 0;
  while (end < line.size() && HexDigit(line[end]) >= 0) ++end;
  std::string_view rest = line.substr(end);
  while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
  int64_t size = 0;
  if (!ParseCount(line.substr(0, end), 16, size) || (!rest.empty() && rest.front() != ';')) {
    throw Wobbly(Quoted("Bad chunk size", line));
  }
  // Checks the whole chunk against the body limit before any of its bytes arrive.
  if (size > limits_.max_body - bytes_read_) throw Wobbly("Body too large");
  if (size == 0) {
    state_ = ResponseState::TRAILERS;
    header_accumulator_.clear();
    header_bytes_ = 0;
    return;
  }
  chunk_left_ = size;
  state_ = ResponseState::BODY;
}

void Response::processTrailerLine() {
  // Trailer lines count toward the header limit but are thrown away; the empty line ends the
  // response.
  if (line_.empty()) {
    finish();
    return;
  }
  header_bytes_ += line_.size();
  if (header_bytes_ > limits_.max_header_bytes) throw Wobbly("Headers too large");
}

size_t Response::readChunkedBody(const unsigned char* data, size_t count) {
  size_t take = count;
  // Takes at most the rest of the current chunk. The line break after it is then handled as a
  // CHUNKEND line.
  if (static_cast<int64_t>(take) > chunk_left_) take = static_cast<size_t>(chunk_left_);
  countBody(take);
  if (callbacks_.data) callbacks_.data(*this, data, take);
  chunk_left_ -= static_cast<int64_t>(take);
  if (chunk_left_ == 0) state_ = ResponseState::CHUNKEND;
  return take;
}

size_t Response::readPlainBody(const unsigned char* data, size_t count) {
  size_t take = count;
  // A length_ of -1 means the body runs to the close, so every byte is taken.
  if (length_ >= 0 && static_cast<int64_t>(take) > length_ - bytes_read_) {
    take = static_cast<size_t>(length_ - bytes_read_);
  }
  countBody(take);
  if (callbacks_.data) callbacks_.data(*this, data, take);
  if (length_ >= 0 && bytes_read_ == length_) finish();
  return take;
}

void Response::countBody(size_t count) {
  // Checked before the data callback runs, so no byte past max_body ever reaches it.
  if (static_cast<int64_t>(count) > limits_.max_body - bytes_read_) throw Wobbly("Body too large");
  bytes_read_ += static_cast<int64_t>(count);
}

void Response::finish() {
  state_ = ResponseState::COMPLETE;
  if (callbacks_.complete) callbacks_.complete(*this);
}

}  // namespace quib::http
