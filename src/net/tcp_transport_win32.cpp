// The plain TCP stream on Windows: Winsock, a non-blocking connect polled by WSAPoll, and host
// names looked up by getaddrinfo in a thread of their own so that the frame never waits.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <thread>

#include "net/http_error.h"
#include "net/tcp_transport.h"
#include "net/winsock_errors.h"

namespace quib::http {

// A host-name lookup running in its own thread; the thread and the transport share it, so an
// abandoned lookup is freed by whichever lets go last.
struct NameLookup {
  // Written by the lookup thread and read by the transport; done is set last, under the lock,
  // after found and address.
  struct Shared {
    std::mutex lock;
    bool done = false;
    bool found = false;
    in_addr address{};
  };
  // Shared ownership: the thread keeps its own reference, so a transport dropped mid-lookup needs
  // no cancelling, and whichever holder lets go last frees the state.
  std::shared_ptr<Shared> shared = std::make_shared<Shared>();

  // The lock is taken because the lookup thread sets done from another thread.
  bool Done() {
    std::lock_guard<std::mutex> hold(shared->lock);
    return shared->done;
  }
};

namespace {

void StartWinsock() {
  static std::once_flag once;
  // Winsock must be started before any socket call; call_once does it once per process however
  // many connections follow.
  std::call_once(once, [] {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  });
}

std::unique_ptr<NameLookup> StartLookup(const std::string& host) {
  auto lookup = std::make_unique<NameLookup>();
  std::shared_ptr<NameLookup::Shared> shared = lookup->shared;
  // host and shared are captured by value, so the detached thread depends on nothing the transport
  // owns. The lock is taken only after getaddrinfo returns, so Done never waits for the lookup
  // itself.
  std::thread([shared, host] {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    // found also needs a non-null result list; only its first entry's address is kept, and the
    // list is freed before the thread ends.
    bool found = getaddrinfo(host.c_str(), nullptr, &hints, &result) == 0 && result;
    std::lock_guard<std::mutex> hold(shared->lock);
    if (found) shared->address = reinterpret_cast<const sockaddr_in*>(result->ai_addr)->sin_addr;
    if (result) freeaddrinfo(result);
    shared->found = found;
    shared->done = true;
  }).detach();
  return lookup;
}

int StartConnect(const in_addr& host_address, int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<u_short>(port));
  address.sin_addr = host_address;
  // WSA_FLAG_NO_HANDLE_INHERIT keeps child processes from inheriting the socket.
  SOCKET socket = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (socket == INVALID_SOCKET) throw Wobbly("socket()", ErrnoOfWinsockError(WSAGetLastError()));
  u_long non_blocking = 1;
  // The connect is non-blocking only after FIONBIO. WSAEWOULDBLOCK is then its normal in-progress
  // answer, and Progress later learns the outcome.
  if (ioctlsocket(socket, FIONBIO, &non_blocking) != 0 ||
      (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
       WSAGetLastError() != WSAEWOULDBLOCK)) {
    // The error is read before closesocket, which may change it.
    int error = ErrnoOfWinsockError(WSAGetLastError());
    closesocket(socket);
    throw Wobbly("connect()", error);
  }
  // Socket handles are small numbers: they fit the int the TLS library takes too.
  return static_cast<int>(socket);
}

}  // namespace

TcpTransport::TcpTransport(int socket) : socket_(socket) {}

TcpTransport::TcpTransport(std::unique_ptr<NameLookup> lookup, int port)
    : lookup_(std::move(lookup)), port_(port) {}

TcpTransport::~TcpTransport() {
  // A lookup still running needs no handling here: the detached thread holds its own share of the
  // state.
  if (socket_ >= 0) closesocket(static_cast<SOCKET>(socket_));
}

bool TcpTransport::Progress() {
  if (connected_) return true;
  if (lookup_) {
    if (!lookup_->Done()) return false;
    // Read after Done has seen done set; the thread writes found and address before setting done
    // and never touches them afterwards.
    bool found = lookup_->shared->found;
    in_addr address = lookup_->shared->address;
    // The lookup is released before the throw, so a failed lookup leaves nothing behind.
    lookup_.reset();
    if (!found) throw Wobbly("Invalid network address");
    socket_ = StartConnect(address, port_);
  }
  // Zero timeout: writable means the connect has finished, and SO_ERROR says whether it worked.
  WSAPOLLFD poll_entry{static_cast<SOCKET>(socket_), POLLOUT, 0};
  int ready = WSAPoll(&poll_entry, 1, 0);
  if (ready < 0) throw Wobbly("select", ErrnoOfWinsockError(WSAGetLastError()));
  if (ready == 0) return false;
  int error = 0;
  int size = sizeof error;
  if (getsockopt(static_cast<SOCKET>(socket_), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0) {
    error = WSAGetLastError();
  }
  if (error != 0) throw Wobbly("connect()", ErrnoOfWinsockError(error));
  connected_ = true;
  return true;
}

size_t TcpTransport::Write(const unsigned char* data, size_t count) {
  // send takes an int length, so counts above 0x40000000 bytes are capped. A 3 GiB request
  // therefore sends at most 1 GiB, and the caller writes the rest later. Would-block and
  // interrupted calls report 0 bytes.
  int chunk = count > 0x40000000u ? 0x40000000 : static_cast<int>(count);
  int sent = ::send(static_cast<SOCKET>(socket_), reinterpret_cast<const char*>(data), chunk, 0);
  if (sent >= 0) return static_cast<size_t>(sent);
  int error = WSAGetLastError();
  if (error == WSAEWOULDBLOCK || error == WSAEINTR) return 0;
  throw Wobbly("send()", ErrnoOfWinsockError(error));
}

long TcpTransport::Read(unsigned char* buffer, size_t capacity) {
  // Same cap as Write; -1 means nothing is readable yet and 0 that the peer closed.
  int chunk = capacity > 0x40000000u ? 0x40000000 : static_cast<int>(capacity);
  int received = ::recv(static_cast<SOCKET>(socket_), reinterpret_cast<char*>(buffer), chunk, 0);
  if (received >= 0) return received;
  int error = WSAGetLastError();
  if (error == WSAEWOULDBLOCK || error == WSAEINTR) return -1;
  throw Wobbly("recv()", ErrnoOfWinsockError(error));
}

std::unique_ptr<TcpTransport> ConnectTcp(const std::string& host, int port) {
  // Winsock is started before the first socket can be made.
  StartWinsock();
  in_addr address{};
  if (inet_pton(AF_INET, host.c_str(), &address) == 1) {
    return std::make_unique<TcpTransport>(StartConnect(address, port));
  }
  return std::make_unique<TcpTransport>(StartLookup(host), port);
}

std::unique_ptr<Transport> OpenTcpTransport(const std::string& host, int port) { return ConnectTcp(host, port); }

}  // namespace quib::http
