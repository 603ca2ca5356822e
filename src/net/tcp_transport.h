// The plain TCP stream, also the socket under TLS.
#pragma once

#include "net/transport.h"

namespace quib::http {

class TcpTransport final : public Transport {
 public:
  // Takes ownership of a non-blocking socket whose connect was started.
  explicit TcpTransport(int socket);
  ~TcpTransport() override;
  TcpTransport(const TcpTransport&) = delete;
  TcpTransport& operator=(const TcpTransport&) = delete;

  bool Progress() override;
  size_t Write(const unsigned char* data, size_t count) override;
  long Read(unsigned char* buffer, size_t capacity) override;

  int socket() const { return socket_; }

 private:
  int socket_;
  bool connected_ = false;
};

std::unique_ptr<TcpTransport> ConnectTcp(const std::string& host, int port);

}  // namespace quib::http
