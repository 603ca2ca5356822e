#include "net/tcp_transport.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <mutex>

#include "net/http_error.h"

namespace quib::http {
namespace {

// A peer that closes while we write must not end the process. Plain sends say so per call;
// TLS writes through the library's own socket calls, so the signal is ignored process-wide
// once networking starts.
void IgnoreBrokenPipe() {
  static std::once_flag once;
  std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

bool ResolveIpv4(const std::string& host, in_addr& address) {
  if (inet_pton(AF_INET, host.c_str(), &address) == 1) return true;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
  address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
  freeaddrinfo(found);
  return true;
}

}  // namespace

TcpTransport::TcpTransport(int socket) : socket_(socket) {}

TcpTransport::~TcpTransport() { ::close(socket_); }

bool TcpTransport::Progress() {
  if (connected_) return true;
  pollfd poll_entry{socket_, POLLOUT, 0};
  int ready = ::poll(&poll_entry, 1, 0);
  if (ready < 0) {
    if (errno == EINTR) return false;
    throw Wobbly("select", errno);
  }
  if (ready == 0) return false;
  int error = 0;
  socklen_t size = sizeof error;
  if (getsockopt(socket_, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
  if (error != 0) throw Wobbly("connect()", error);
  connected_ = true;
  return true;
}

size_t TcpTransport::Write(const unsigned char* data, size_t count) {
  ssize_t sent = ::send(socket_, data, count, MSG_NOSIGNAL | MSG_DONTWAIT);
  if (sent >= 0) return static_cast<size_t>(sent);
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
  throw Wobbly("send()", errno);
}

long TcpTransport::Read(unsigned char* buffer, size_t capacity) {
  ssize_t received = ::recv(socket_, buffer, capacity, MSG_DONTWAIT);
  if (received >= 0) return static_cast<long>(received);
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return -1;
  throw Wobbly("recv()", errno);
}

std::unique_ptr<TcpTransport> ConnectTcp(const std::string& host, int port) {
  IgnoreBrokenPipe();
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (!ResolveIpv4(host, address.sin_addr)) throw Wobbly("Invalid network address");
  int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (socket < 0) throw Wobbly("socket()", errno);
  auto transport = std::make_unique<TcpTransport>(socket);
  if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
      errno != EINPROGRESS) {
    throw Wobbly("connect()", errno);
  }
  return transport;
}

std::unique_ptr<Transport> OpenTcpTransport(const std::string& host, int port) {
  return ConnectTcp(host, port);
}

}  // namespace quib::http
