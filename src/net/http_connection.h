// An HTTP/1.1 connection to one host and port, plain or over TLS. Requests are queued as
// text and go out as the socket takes them; responses are parsed in order from whatever each
// pump receives. Nothing here ever waits on the network: connecting, the TLS handshake and
// sending advance inside pump, and a connection that is not up after the connect timeout
// fails.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "net/http_response.h"
#include "net/transport.h"

namespace quib::http {

using Header = std::pair<std::string, std::string>;

class Connection {
 public:
  static constexpr int kReceiveBufferSize = 4096;
  static constexpr double kDefaultConnectTimeoutMs = 15000.0;

  // host is a host name or a dotted address; secure selects TLS.
  Connection(std::string host, int port, bool secure = false);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void setcallbacks(ResponseCallbacks callbacks) { callbacks_ = std::move(callbacks); }
  void setlimits(ResponseLimits limits) { limits_ = limits; }
  // Engine-clock milliseconds from connect until the connection (and handshake) must be up.
  void setconnecttimeout(double milliseconds) { connect_timeout_ms_ = milliseconds; }

  // Looks the host up and starts connecting; returns at once. Throws Wobbly.
  void connect();
  // Drops the socket, unsent bytes and every outstanding response.
  void close();

  // A whole request: request line, Host and Accept-Encoding, Content-Length for a body
  // (unless headers give one), the headers, the body.
  void request(const std::string& method, const std::string& target,
               const std::vector<Header>& headers, const unsigned char* body, size_t body_size);
  void putrequest(const std::string& method, const std::string& target);
  void putheader(const std::string& name, const std::string& value);
  void endheaders();
  // Queues bytes to send (connecting first when needed) and sends what the socket takes now.
  void send(const unsigned char* data, size_t count);

  // Advances connecting and sending, then receives at most once, at most budget bytes
  // (0 or less, or above 4096, means 4096), and hands the bytes to the waiting responses.
  void pump(int budget);
  bool outstanding() const { return !outstanding_.empty(); }
  // Bytes queued and not yet taken by the socket.
  size_t unsent() const { return outgoing_.size() - outgoing_sent_; }

  const std::string& host() const { return host_; }
  int port() const { return port_; }

 private:
  // True once the connection is up; fails after the connect timeout.
  bool connectionReady();
  void flush();
  void dispatch(const unsigned char* data, size_t count);
  void connectionClosed();

  std::string host_;
  int port_;
  bool secure_;
  ResponseCallbacks callbacks_;
  ResponseLimits limits_;
  double connect_timeout_ms_ = kDefaultConnectTimeoutMs;
  double connect_started_ms_ = 0.0;
  std::unique_ptr<Transport> transport_;
  std::vector<std::string> lines_;
  std::deque<std::unique_ptr<Response>> outstanding_;
  bool request_started_ = false;
  std::string outgoing_;
  size_t outgoing_sent_ = 0;
};

}  // namespace quib::http
