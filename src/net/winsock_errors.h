// Winsock's error numbers (WSAGetLastError) as the errno values the engine's socket error
// texts are keyed by (SocketErrorName), so that a failed socket call reads the same on
// Windows as elsewhere.
#pragma once

namespace quib::http {

// EIO for an error with no counterpart.
int ErrnoOfWinsockError(int wsa_error);

}  // namespace quib::http
