/*
 * Opens non-blocking IPv4 TCP connections in steps that never wait. A dotted address starts
 * connecting at once, while a host name is first resolved by glibc's asynchronous getaddrinfo_a.
 * Each Progress call makes one zero-timeout check and moves the transport from lookup to connect
 * to connected. Write maps would-block to 0 and Read maps it to -1. Lookups the resolver still
 * holds when their transport dies are parked in a process-wide list and freed during a later
 * lookup once they have finished.
 */
#include "net/tcp_transport.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <vector>

#include "net/http_error.h"

namespace quib::http {

// A host-name lookup running in the resolver's background thread.
struct NameLookup {
  std::string host;
  addrinfo hints{};
  gaicb request{};

  // True once the resolver has finished, whether it succeeded or failed.
  bool Done() { return gai_error(&request) != EAI_INPROGRESS; }
  ~NameLookup() {
    if (request.ar_result) freeaddrinfo(request.ar_result);
  }
};

namespace {

// A peer that closes while we write must not end the process. Plain sends say so per call;
// TLS writes through the library's own socket calls, so the signal is ignored process-wide
// once networking starts.
void IgnoreBrokenPipe() {
  static std::once_flag once;
  std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

// Lookups abandoned while the resolver still held them; freed once it lets go.
std::vector<std::unique_ptr<NameLookup>>& AbandonedLookups() {
  static std::vector<std::unique_ptr<NameLookup>> lookups;
  return lookups;
}

void FreeFinishedAbandonedLookups() {
  auto& lookups = AbandonedLookups();
  // Only finished lookups are freed; the others wait for the next new lookup to check again.
  std::erase_if(lookups, [](const std::unique_ptr<NameLookup>& lookup) { return lookup->Done(); });
}

void Abandon(std::unique_ptr<NameLookup> lookup) {
  // A request that was cancelled or had already finished is freed when lookup goes out of scope;
  // only one the resolver could not cancel is parked.
  if (gai_cancel(&lookup->request) == EAI_NOTCANCELED) {
    AbandonedLookups().push_back(std::move(lookup));
  }
}

std::unique_ptr<NameLookup> StartLookup(const std::string& host) {
  FreeFinishedAbandonedLookups();
  auto lookup = std::make_unique<NameLookup>();
  lookup->host = host;
  // request points at host's characters and at hints, so the lookup lives on the heap and must
  // stay put while the resolver runs. Only IPv4 is asked for, matching the sockaddr_in that
  // Progress reads.
  lookup->hints.ai_family = AF_INET;
  lookup->hints.ai_socktype = SOCK_STREAM;
  lookup->request.ar_name = lookup->host.c_str();
  lookup->request.ar_request = &lookup->hints;
  gaicb* requests[] = {&lookup->request};
  if (getaddrinfo_a(GAI_NOWAIT, requests, 1, nullptr) != 0) {
    throw Wobbly("Invalid network address");
  }
  return lookup;
}

int StartConnect(const in_addr& host_address, int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr = host_address;
  int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (socket < 0) throw Wobbly("socket()", errno);
  // For a non-blocking socket EINPROGRESS is the normal answer; Progress later learns the outcome.
  if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
      errno != EINPROGRESS) {
    // errno is saved first because close may overwrite it.
    int error = errno;
    ::close(socket);
    throw Wobbly("connect()", error);
  }
  return socket;
}

}  // namespace

TcpTransport::TcpTransport(int socket) : socket_(socket) {}

TcpTransport::TcpTransport(std::unique_ptr<NameLookup> lookup, int port)
    : lookup_(std::move(lookup)), port_(port) {}

TcpTransport::~TcpTransport() {
  if (socket_ >= 0) ::close(socket_);
  // An unfinished lookup goes to Abandon rather than being freed here, since the resolver may
  // still write into it.
  if (lookup_ && !lookup_->Done()) Abandon(std::move(lookup_));
}

bool TcpTransport::Progress() {
  if (connected_) return true;
  if (lookup_) {
    if (!lookup_->Done()) return false;
    // Only the first address found is tried.
    addrinfo* found = gai_error(&lookup_->request) == 0 ? lookup_->request.ar_result : nullptr;
    if (!found) throw Wobbly("Invalid network address");
    in_addr address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    lookup_.reset();
    socket_ = StartConnect(address, port_);
  }
  // Zero timeout: writability means the connect has finished, well or badly, and SO_ERROR tells
  // which.
  pollfd poll_entry{socket_, POLLOUT, 0};
  int ready = ::poll(&poll_entry, 1, 0);
  if (ready < 0) {
    // An interrupted poll is simply tried again on the next call.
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
  // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE on this path; a send that would block
  // reports 0 bytes.
  ssize_t sent = ::send(socket_, data, count, MSG_NOSIGNAL | MSG_DONTWAIT);
  if (sent >= 0) return static_cast<size_t>(sent);
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
  throw Wobbly("send()", errno);
}

long TcpTransport::Read(unsigned char* buffer, size_t capacity) {
  ssize_t received = ::recv(socket_, buffer, capacity, MSG_DONTWAIT);
  // 0 means the peer closed the stream, and -1 that nothing is readable yet.
  if (received >= 0) return static_cast<long>(received);
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return -1;
  throw Wobbly("recv()", errno);
}

std::unique_ptr<TcpTransport> ConnectTcp(const std::string& host, int port) {
  // Runs before any socket exists, so TLS writes on these sockets are covered as well.
  IgnoreBrokenPipe();
  in_addr address{};
  if (inet_pton(AF_INET, host.c_str(), &address) == 1) {
    return std::make_unique<TcpTransport>(StartConnect(address, port));
  }
  return std::make_unique<TcpTransport>(StartLookup(host), port);
}

std::unique_ptr<Transport> OpenTcpTransport(const std::string& host, int port) {
  return ConnectTcp(host, port);
}

}  // namespace quib::http
