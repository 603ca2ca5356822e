// The plain TCP stream, also the socket under TLS.
#pragma once

#include "net/transport.h"

namespace quib::http {

struct NameLookup;

class TcpTransport final : public Transport {
 public:
  // Takes ownership of a non-blocking socket whose connect was started.
  explicit TcpTransport(int socket);
  // Connects to port once the lookup has found the host's address.
  TcpTransport(std::unique_ptr<NameLookup> lookup, int port);
  ~TcpTransport() override;
  TcpTransport(const TcpTransport&) = delete;
  TcpTransport& operator=(const TcpTransport&) = delete;

  bool Progress() override;
  size_t Write(const unsigned char* data, size_t count) override;
  long Read(unsigned char* buffer, size_t capacity) override;

  int socket() const { return socket_; }

 private:
  int socket_ = -1;
  std::unique_ptr<NameLookup> lookup_;  // while the host name is looked up
  int port_ = 0;
  bool connected_ = false;
};

// A dotted address connects at once; a host name is first looked up in the background.
std::unique_ptr<TcpTransport> ConnectTcp(const std::string& host, int port);

}  // namespace quib::http
