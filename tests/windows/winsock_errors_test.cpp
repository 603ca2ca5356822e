// Winsock's errors read as the same texts as the POSIX socket errors.
#include "net/winsock_errors.h"

#include <winsock2.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "net/http_error.h"

namespace quib::http {
namespace {

TEST(WinsockErrorsTest, ErrorsReadAsTheirSocketErrorTexts) {
  const struct {
    int wsa_error;
    std::string text;
  } cases[] = {
      {WSAECONNREFUSED, "Connection refused"},
      {WSAECONNRESET, "Connection reset by peer"},
      {WSAETIMEDOUT, "Connection timed out"},
      {WSAEHOSTUNREACH, "No route to host"},
      {WSAENETDOWN, "Network is down"},
      {WSAEADDRINUSE, "Address already in use"},
      {WSAEMFILE, "Too many open sockets"},
      {WSAESHUTDOWN, "Can't send after socket shutdown"},
      {WSAEHOSTDOWN, "Host is down"},
      {WSAEWOULDBLOCK, "Operation would block"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SocketErrorName(ErrnoOfWinsockError(c.wsa_error)), c.text) << c.wsa_error;
  }
}

TEST(WinsockErrorsTest, EveryWinsockSocketErrorHasAText) {
  // The errors Winsock numbers like the C library's, then its socket errors, which run
  // without a gap from WSAEWOULDBLOCK to WSAEREMOTE; WSAEPROCLIM (too many processes using
  // Winsock) alone has no socket error text and reads "unknown".
  std::vector<int> errors = {WSAEINTR, WSAEBADF, WSAEACCES, WSAEFAULT, WSAEINVAL, WSAEMFILE};
  for (int error = WSAEWOULDBLOCK; error <= WSAEREMOTE; ++error) {
    if (error != WSAEPROCLIM) errors.push_back(error);
  }
  for (int error : errors) {
    int number = ErrnoOfWinsockError(error);
    EXPECT_NE(number, EIO) << error;
    EXPECT_STRNE(SocketErrorName(number), "unknown") << error;
  }
  EXPECT_EQ(ErrnoOfWinsockError(0x7fff), EIO);
}

}  // namespace
}  // namespace quib::http
