/*
 * Defines the HTTP client's exception and the names it gives errno values. A message is cut to
 * kWobblyLimit bytes when it is stored. The two-argument form joins the call with SocketErrorName,
 * so "connect()" with ETIMEDOUT reads "connect(): Connection timed out".
 */
#include "net/http_error.h"

#include <cerrno>
#include <utility>

namespace quib::http {

Wobbly::Wobbly(std::string message) : message_(std::move(message)) {
  // Example: a 300-byte message keeps only its first 255 bytes.
  if (message_.size() > kWobblyLimit) message_.resize(kWobblyLimit);
}

// Delegates to the one-string constructor, so the formatted text is cut to the same limit.
Wobbly::Wobbly(const char* call, int error_number)
    : Wobbly(std::string(call) + ": " + SocketErrorName(error_number)) {}

// A plain switch over errno constants, so an error number missing from the cases falls to the
// default.
const char* SocketErrorName(int error_number) {
  switch (error_number) {
    case 0: return "No error";
    case EINTR: return "Interrupted system call";
    case EBADF: return "Bad file number";
    case EACCES: return "Permission denied";
    case EFAULT: return "Bad address";
    case EINVAL: return "Invalid argument";
    case EMFILE: return "Too many open sockets";
    // On systems where EWOULDBLOCK equals EAGAIN, an EAGAIN value gets this name too.
    case EWOULDBLOCK: return "Operation would block";
    case EINPROGRESS: return "Operation now in progress";
    case EALREADY: return "Operation already in progress";
    case ENOTSOCK: return "Socket operation on non-socket";
    case EDESTADDRREQ: return "Destination address required";
    case EMSGSIZE: return "Message too long";
    case EPROTOTYPE: return "Protocol wrong type for socket";
    case ENOPROTOOPT: return "Bad protocol option";
    case EPROTONOSUPPORT: return "Protocol not supported";
    case ESOCKTNOSUPPORT: return "Socket type not supported";
    case EOPNOTSUPP: return "Operation not supported on socket";
    case EPFNOSUPPORT: return "Protocol family not supported";
    case EAFNOSUPPORT: return "Address family not supported";
    case EADDRINUSE: return "Address already in use";
    case EADDRNOTAVAIL: return "Can't assign requested address";
    case ENETDOWN: return "Network is down";
    case ENETUNREACH: return "Network is unreachable";
    case ENETRESET: return "Net connection reset";
    case ECONNABORTED: return "Software caused connection abort";
    case ECONNRESET: return "Connection reset by peer";
    case ENOBUFS: return "No buffer space available";
    case EISCONN: return "Socket is already connected";
    case ENOTCONN: return "Socket is not connected";
    case ESHUTDOWN: return "Can't send after socket shutdown";
    // ESHUTDOWN and EPIPE share one text, so the name alone does not tell them apart.
    case EPIPE: return "Can't send after socket shutdown";
    case ETOOMANYREFS: return "Too many references, can't splice";
    case ETIMEDOUT: return "Connection timed out";
    case ECONNREFUSED: return "Connection refused";
    case ELOOP: return "Too many levels of symbolic links";
    case ENAMETOOLONG: return "File name too long";
    case EHOSTDOWN: return "Host is down";
    case EHOSTUNREACH: return "No route to host";
    case ENOTEMPTY: return "Directory not empty";
    case EUSERS: return "Too many users";
    case EDQUOT: return "Disc quota exceeded";
    case ESTALE: return "Stale NFS file handle";
    case EREMOTE: return "Too many levels of remote in path";
    default: return "unknown";
  }
}

}  // namespace quib::http
