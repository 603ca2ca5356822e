/*
 * Builds HTTP/1.1 requests as text and drives one transport without blocking. putrequest,
 * putheader and endheaders collect the request lines, then queue them as bytes, and send adds the
 * body. Each putrequest also queues a Response, so replies are matched to requests in order. pump
 * connects when needed, waits for the transport to be ready and flushes the queued bytes. Only
 * when every byte is written does it read once and feed the bytes to the responses at the front of
 * the queue.
 */
#include "net/http_connection.h"

#include <cerrno>

#include "base/ascii.h"
#include "base/clock.h"
#include "net/http_error.h"

namespace quib::http {
namespace {

// Printable ASCII without blanks: what a method or a request target may hold.
bool IsPlainToken(const std::string& text) {
  if (text.empty()) return false;
  for (unsigned char c : text) {
    // Rejects control bytes, the blank and every byte from 0x7f up, so a method or target cannot
    // split the request line.
    if (c <= 0x20 || c >= 0x7f) return false;
  }
  return true;
}

// A header value may hold blanks and tabs but no line break or other control character.
bool IsHeaderValue(const std::string& text) {
  for (unsigned char c : text) {
    // Refuses carriage return and line feed, so a value cannot end its line and start another
    // header.
    if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
  }
  return true;
}

bool IsHeaderName(const std::string& text) {
  if (!IsPlainToken(text)) return false;
  return text.find(':') == std::string::npos;
}

}  // namespace

Connection::Connection(std::string host, int port, bool secure)
    : host_(std::move(host)), port_(port), secure_(secure) {}

Connection::~Connection() = default;

void Connection::connect() {
  connect_started_ms_ = TheClock().NowMilliseconds();
  transport_ = secure_ ? OpenTlsTransport(host_, port_) : OpenTcpTransport(host_, port_);
}

void Connection::close() {
  transport_.reset();
  outgoing_.clear();
  outgoing_sent_ = 0;
  outstanding_.clear();
}

void Connection::request(const std::string& method, const std::string& target,
                         const std::vector<Header>& headers, const unsigned char* body,
                         size_t body_size) {
  bool has_length = false;
  for (const Header& header : headers) {
    // The match ignores case, so a caller's "content-length" header suppresses the automatic one.
    if (EqualsIgnoringCase(header.first, "content-length")) has_length = true;
  }
  putrequest(method, target);
  // A null body sends neither a length nor a body. A non-null body of size 0 still sends
  // "Content-Length: 0".
  if (body && !has_length) putheader("Content-Length", std::to_string(body_size));
  for (const Header& header : headers) putheader(header.first, header.second);
  endheaders();
  if (body) send(body, body_size);
}

void Connection::putrequest(const std::string& method, const std::string& target) {
  // putrequest must alternate with endheaders: a second request line before the first request's
  // headers have ended throws.
  if (request_started_) throw Wobbly("Request already issued");
  if (!IsPlainToken(method) || !IsPlainToken(target)) throw Wobbly("Invalid request target");
  request_started_ = true;
  lines_.push_back(method + " " + target + " HTTP/1.1");
  // Example: a TLS connection on port 8443 sends the host followed by ":8443", while one on port
  // 443 sends the host alone.
  bool default_port = port_ == (secure_ ? 443 : 80);
  putheader("Host", default_port ? host_ : host_ + ":" + std::to_string(port_));
  putheader("Accept-Encoding", "identity");
  // The response is queued here, in request order, so that dispatch hands each reply to the
  // request that asked for it.
  outstanding_.push_back(std::make_unique<Response>(method, callbacks_, limits_));
}

void Connection::putheader(const std::string& name, const std::string& value) {
  if (!request_started_) throw Wobbly("putheader() failed");
  if (!IsHeaderName(name) || !IsHeaderValue(value)) throw Wobbly("Invalid header");
  lines_.push_back(name + ": " + value);
}

void Connection::endheaders() {
  if (!request_started_) throw Wobbly("Cannot send header");
  // Cleared before sending, together with lines_, so an exception from send still leaves the
  // connection ready for the next putrequest.
  request_started_ = false;
  // This empty line becomes the bare CRLF that ends the header block.
  lines_.emplace_back();
  std::string text;
  for (const std::string& line : lines_) {
    text += line;
    text += "\r\n";
  }
  lines_.clear();
  send(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

void Connection::send(const unsigned char* data, size_t count) {
  // connect records the start time, so the connect timeout counts from the first send or pump that
  // needs the socket.
  if (!transport_) connect();
  outgoing_.append(reinterpret_cast<const char*>(data), count);
  if (connectionReady()) flush();
}

bool Connection::connectionReady() {
  if (transport_->Progress()) return true;
  if (TheClock().NowMilliseconds() - connect_started_ms_ >= connect_timeout_ms_) {
    throw Wobbly("connect()", ETIMEDOUT);
  }
  return false;
}

void Connection::flush() {
  while (outgoing_sent_ < outgoing_.size()) {
    size_t written = transport_->Write(
        reinterpret_cast<const unsigned char*>(outgoing_.data()) + outgoing_sent_,
        outgoing_.size() - outgoing_sent_);
    // A zero write means the transport takes no more for now, and outgoing_sent_ keeps the
    // position for the next flush. Example: with 100 bytes queued, a write of 60 and then a write
    // of 0 leave unsent() at 40.
    if (written == 0) return;
    outgoing_sent_ += written;
  }
  // Cleared once everything is written, so the buffer does not grow across requests.
  outgoing_.clear();
  outgoing_sent_ = 0;
}

void Connection::pump(int budget) {
  if (outstanding_.empty()) return;
  if (!transport_) connect();
  if (!connectionReady()) return;
  flush();
  // Nothing is read while request bytes are still waiting to go out.
  if (unsent() > 0) return;

  if (budget <= 0 || budget > kReceiveBufferSize) budget = kReceiveBufferSize;
  unsigned char buffer[kReceiveBufferSize];
  // A read of 0 means the peer closed the connection. A negative result changes nothing here.
  long received = transport_->Read(buffer, static_cast<size_t>(budget));
  if (received > 0) {
    dispatch(buffer, static_cast<size_t>(received));
  } else if (received == 0) {
    connectionClosed();
  }
}

void Connection::dispatch(const unsigned char* data, size_t count) {
  size_t used = 0;
  while (used < count && !outstanding_.empty()) {
    Response& front = *outstanding_.front();
    // Each response returns how many bytes it used, so the rest of the buffer goes on to the next
    // response in the queue.
    used += front.pump(data + used, count - used);
    if (front.completed()) outstanding_.pop_front();
  }
  // Bytes after the last expected response are dropped.
}

void Connection::connectionClosed() {
  if (!outstanding_.empty()) {
    // Only the front response learns of the close. It either completes, when its body runs to the
    // close, or throws. close() then drops any responses behind it.
    outstanding_.front()->notifyconnectionclosed();
    outstanding_.pop_front();
  }
  close();
}

}  // namespace quib::http
