// The byte streams under the HTTP client: a plain TCP connection or TLS over one. Neither
// ever waits: connecting, the TLS handshake, writing and reading all advance as far as the
// socket allows and report how far they got.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace quib::http {

class Transport {
 public:
  virtual ~Transport() = default;
  // Advances connecting (and the handshake); true once data can flow. Throws Wobbly.
  virtual bool Progress() = 0;
  // Writes what the socket takes now; the count written, 0 when it would block. Throws Wobbly.
  virtual size_t Write(const unsigned char* data, size_t count) = 0;
  // Reads what is there now: the count read, 0 when the peer closed the connection, -1 when
  // nothing is waiting. Throws Wobbly.
  virtual long Read(unsigned char* buffer, size_t capacity) = 0;
};

// Starts a TCP connection to host without waiting: a dotted address is connected at once, a
// host name is first looked up by the resolver in the background (IPv4). Throws Wobbly
// "Invalid network address" when the host has no address (from Progress, for a name), and
// "socket()" and "connect()" errors.
std::unique_ptr<Transport> OpenTcpTransport(const std::string& host, int port);

// As OpenTcpTransport, with TLS on top: the server's certificate must chain to the system's
// trusted certificates (SSL_CERT_FILE and SSL_CERT_DIR are honoured) and name host.
std::unique_ptr<Transport> OpenTlsTransport(const std::string& host, int port);

}  // namespace quib::http
