// TLS over the TCP stream, with the certificate checked against the system's trusted
// certificates and the host name. A failed check is the connection's failure: nothing falls
// back to plain HTTP.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#include <wincrypt.h>
#else
#include <arpa/inet.h>
#endif
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cstdlib>
#include <string>

#include "net/http_error.h"
#include "net/tcp_transport.h"

namespace quib::http {
namespace {

std::string LastTlsError() {
  unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return "no details";
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

#ifdef _WIN32
// Windows keeps its trusted roots in the system certificate store, not in files: they are
// added to the context's store beside whatever SSL_CERT_FILE names.
void AddWindowsRootCertificates(SSL_CTX* context) {
  HCERTSTORE system_store = CertOpenSystemStoreW(0, L"ROOT");
  if (!system_store) return;
  X509_STORE* store = SSL_CTX_get_cert_store(context);
  for (PCCERT_CONTEXT certificate = CertEnumCertificatesInStore(system_store, nullptr); certificate;
       certificate = CertEnumCertificatesInStore(system_store, certificate)) {
    const unsigned char* bytes = certificate->pbCertEncoded;
    if (X509* x509 = d2i_X509(nullptr, &bytes, static_cast<long>(certificate->cbCertEncoded))) {
      X509_STORE_add_cert(store, x509);
      X509_free(x509);
    }
  }
  CertCloseStore(system_store, 0);
}

// OpenSSL's compiled-in folder for its configuration and certificates is a path of the machine
// the engine was built on; on a player's machine anyone may create it on the current drive
// and plant a configuration or a trusted certificate there. So the configuration is never
// read, and besides the system store only the files the player's environment names
// (SSL_CERT_FILE, SSL_CERT_DIR) are trusted.
void AddCertificatesNamedByEnvironment(SSL_CTX* context) {
  const char* file = std::getenv(X509_get_default_cert_file_env());
  const char* dir = std::getenv(X509_get_default_cert_dir_env());
  if ((file && *file) || (dir && *dir)) {
    SSL_CTX_load_verify_locations(context, file && *file ? file : nullptr,
                                  dir && *dir ? dir : nullptr);
  }
}
#endif

// One context for the process: peer verification on, the default trust store (which reads
// SSL_CERT_FILE and SSL_CERT_DIR), TLS 1.2 at least.
SSL_CTX* TheTlsContext() {
  static SSL_CTX* context = [] {
#ifdef _WIN32
    OPENSSL_init_ssl(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
#endif
    SSL_CTX* made = SSL_CTX_new(TLS_client_method());
    if (!made) return made;
    SSL_CTX_set_verify(made, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_min_proto_version(made, TLS1_2_VERSION);
#ifdef _WIN32
    AddCertificatesNamedByEnvironment(made);
    AddWindowsRootCertificates(made);
#else
    SSL_CTX_set_default_verify_paths(made);
#endif
    SSL_CTX_set_mode(made, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    // Many servers end a response by closing without the TLS goodbye; the HTTP parser
    // still tells a cut body from a complete one by its length or its chunks.
    SSL_CTX_set_options(made, SSL_OP_IGNORE_UNEXPECTED_EOF);
    return made;
  }();
  return context;
}

bool IsIpAddress(const std::string& host) {
  in_addr address{};
  return inet_pton(AF_INET, host.c_str(), &address) == 1;
}

class TlsTransport final : public Transport {
 public:
  TlsTransport(std::unique_ptr<TcpTransport> tcp, const std::string& host) : tcp_(std::move(tcp)) {
    SSL_CTX* context = TheTlsContext();
    if (!context) throw Wobbly("TLS: " + LastTlsError());
    ssl_.reset(SSL_new(context));
    if (!ssl_) throw Wobbly("TLS: " + LastTlsError());
    bool ip = IsIpAddress(host);
    bool named = ip ? X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl()), host.c_str()) == 1
                    : (SSL_set_tlsext_host_name(ssl(), host.c_str()) == 1 &&
                       SSL_set1_host(ssl(), host.c_str()) == 1);
    if (!named) throw Wobbly("TLS: " + LastTlsError());
    SSL_set_connect_state(ssl());
  }


  bool Progress() override {
    if (handshake_done_) return true;
    if (!tcp_->Progress()) return false;
    ERR_clear_error();
    // The socket exists once the host's address is known.
    if (!socket_attached_) {
      if (SSL_set_fd(ssl(), tcp_->socket()) != 1) throw Wobbly("TLS: " + LastTlsError());
      socket_attached_ = true;
    }
    int result = SSL_connect(ssl());
    if (result == 1) {
      handshake_done_ = true;
      return true;
    }
    int error = SSL_get_error(ssl(), result);
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) return false;
    long verify = SSL_get_verify_result(ssl());
    if (verify != X509_V_OK) {
      throw Wobbly(std::string("TLS: certificate verification failed (") +
                   X509_verify_cert_error_string(verify) + ")");
    }
    throw Wobbly("TLS: handshake failed (" + LastTlsError() + ")");
  }

  size_t Write(const unsigned char* data, size_t count) override {
    ERR_clear_error();
    size_t written = 0;
    int result = SSL_write_ex(ssl(), data, count, &written);
    if (result == 1) return written;
    int error = SSL_get_error(ssl(), result);
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) return 0;
    throw Wobbly("send(): TLS " + LastTlsError());
  }

  long Read(unsigned char* buffer, size_t capacity) override {
    ERR_clear_error();
    size_t read = 0;
    int result = SSL_read_ex(ssl(), buffer, capacity, &read);
    if (result == 1) return static_cast<long>(read);
    int error = SSL_get_error(ssl(), result);
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) return -1;
    if (error == SSL_ERROR_ZERO_RETURN) return 0;
    throw Wobbly("recv(): TLS " + LastTlsError());
  }

 private:
  std::unique_ptr<TcpTransport> tcp_;
  SSL* ssl() { return ssl_.get(); }

  std::unique_ptr<SSL, decltype(&SSL_free)> ssl_{nullptr, SSL_free};
  bool socket_attached_ = false;
  bool handshake_done_ = false;
};

}  // namespace

std::unique_ptr<Transport> OpenTlsTransport(const std::string& host, int port) {
  return std::make_unique<TlsTransport>(ConnectTcp(host, port), host);
}

}  // namespace quib::http
