#include "scripted_server.h"

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sched.h>

#include <cstdlib>
#include <stdexcept>

namespace quib {
namespace {

// Binding port 0 lets the system choose a free port, and getsockname reads the chosen port back
// into the caller's int. Any failed step closes the socket before throwing.
int ListenOnLoopback(int& port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t size = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, 8) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    ::close(fd);
    throw std::runtime_error("bind");
  }
  port = ntohs(address.sin_port);
  return fd;
}

// Lower-cases a copy so that the header name matches in any letter case. The offset 17 is the
// length of "\r\ncontent-length:", so strtoul starts right after the colon and skips the blank
// before the digits. Without the header the result is 0, which means the head alone makes a whole
// request.
size_t ContentLength(const std::string& head) {
  std::string lower;
  for (char c : head) lower += static_cast<char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
  size_t at = lower.find("\r\ncontent-length:");
  if (at == std::string::npos) return 0;
  return std::strtoul(head.c_str() + at + 17, nullptr, 10);
}

}  // namespace

ScriptedServer::ScriptedServer() { listener_ = ListenOnLoopback(port_); }

ScriptedServer::~ScriptedServer() {
  CloseClient();
  ::close(listener_);
}

std::string ScriptedServer::Url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void ScriptedServer::WaitReadable(int fd, const Pump& pump) {
  for (;;) {
    pollfd entry{fd, POLLIN, 0};
    // The short poll is one step of waiting for readiness, with the client pumped in between.
    if (::poll(&entry, 1, 1) > 0) return;
    // A null pump is allowed: the wait then only polls.
    if (pump) pump();
  }
}

void ScriptedServer::Accept(const Pump& pump) {
  WaitReadable(listener_, pump);
  // Only one accepted connection is kept, so a previous one is closed before the new one is taken.
  CloseClient();
  client_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  if (client_ < 0) throw std::runtime_error("accept");
}

bool ScriptedServer::ConnectionWaiting() {
  pollfd entry{listener_, POLLIN, 0};
  // A zero timeout makes this a check of the present moment that never waits.
  return ::poll(&entry, 1, 0) > 0;
}

std::string ScriptedServer::ReadRequest(const Pump& pump, bool head_only) {
  std::string request;
  size_t head_end = std::string::npos;
  for (;;) {
    if (head_end == std::string::npos) {
      head_end = request.find("\r\n\r\n");
      if (head_end != std::string::npos) head_end += 4;
    }
    if (head_end != std::string::npos &&
        (head_only || request.size() >= head_end + ContentLength(request.substr(0, head_end)))) {
      return request;
    }
    WaitReadable(client_, pump);
    char buffer[4096];
    ssize_t count = ::recv(client_, buffer, sizeof buffer, 0);
    // Zero means the peer closed and a negative value means an error; either way the bytes read so
    // far are returned as they are.
    if (count <= 0) return request;
    request.append(buffer, static_cast<size_t>(count));
  }
}

void ScriptedServer::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising SIGPIPE.
    ssize_t sent = ::send(client_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) throw std::runtime_error("send");
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
}

void ScriptedServer::WaitDelivered(const Pump& pump) {
  for (;;) {
    int unacknowledged = 0;
    // SIOCOUTQ gives the count of sent bytes the peer has not yet acknowledged. A failed ioctl
    // also ends the wait.
    if (::ioctl(client_, SIOCOUTQ, &unacknowledged) != 0 || unacknowledged == 0) return;
    if (pump) pump();
    sched_yield();
  }
}

void ScriptedServer::CloseClient() {
  // Resetting to -1 means a second call, such as the one from the destructor, closes nothing.
  if (client_ >= 0) ::close(client_);
  client_ = -1;
}

int ScriptedServer::UnusedPort() {
  int port = 0;
  // Once the socket is closed, nothing listens on the port it was given, so a connect there is
  // refused.
  int fd = ListenOnLoopback(port);
  ::close(fd);
  return port;
}

}  // namespace quib
