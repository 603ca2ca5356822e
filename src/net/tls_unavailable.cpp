// A build without OpenSSL (QUIB_WITH_NET=OFF): https:// URLs fail with a clear error instead
// of ever falling back to plain HTTP.
#include "net/http_error.h"
#include "net/transport.h"

namespace quib::http {

std::unique_ptr<Transport> OpenTlsTransport(const std::string&, int) {
  throw Wobbly("TLS: this build of the engine has no HTTPS support");
}

}  // namespace quib::http
