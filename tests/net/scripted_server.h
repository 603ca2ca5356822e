// A TCP server on 127.0.0.1 that a test drives step by step from its own thread. The port is
// chosen by the system and known once the constructor returns (the socket listens by then).
// The client under test never blocks, so every wait here pumps it while it waits for the
// socket to become ready.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace quib {

class ScriptedServer {
 public:
  using Pump = std::function<void()>;

  ScriptedServer();
  ~ScriptedServer();
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:PORT" + path.
  std::string Url(std::string_view path) const;

  // Waits for the next connection, pumping the client between polls.
  void Accept(const Pump& pump);
  // Whether a connection is waiting to be accepted now.
  bool ConnectionWaiting();
  // Reads one request: up to the empty line, then as many body bytes as its Content-Length
  // says (or up to head_only's end when the body is not wanted).
  std::string ReadRequest(const Pump& pump, bool head_only = false);
  // Writes all bytes to the accepted connection.
  void Send(std::string_view bytes);
  // Waits until the client's side has acknowledged every byte sent, so that all of them are
  // waiting in its socket.
  void WaitDelivered(const Pump& pump);
  // Closes the accepted connection.
  void CloseClient();

  // A port on which nothing listens.
  static int UnusedPort();

 private:
  // Waits until fd is readable, pumping in between.
  void WaitReadable(int fd, const Pump& pump);

  int listener_ = -1;
  int client_ = -1;
  int port_ = 0;
};

}  // namespace quib
