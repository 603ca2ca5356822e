#include "net/url.h"

#include <charconv>

#include "base/ascii.h"

namespace quib {
namespace {

// Only letters, digits, '-', '.' and '_' are allowed, so a bracketed IPv6 address or a
// percent-escape in the host is refused.
bool IsHostCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         c == '-' || c == '.' || c == '_';
}

// Byte 0xC3 becomes "%C3": the high nibble 12 and the low nibble 3 each index the table.
void AppendPercent(std::string& out, unsigned char byte) {
  static const char kHex[] = "0123456789ABCDEF";
  out += '%';
  out += kHex[byte >> 4];
  out += kHex[byte & 15];
}

}  // namespace

bool IsCleanUrlText(std::string_view text) {
  for (unsigned char c : text) {
    // Bytes above 0x7f pass, so UTF-8 text counts as clean.
    if (c <= 0x20 || c == 0x7f) return false;
  }
  return true;
}

bool ParseHttpUrl(std::string_view url, int http_port, HttpUrl& parsed, std::string& error) {
  parsed = HttpUrl();
  std::string_view rest;
  if (StartsWithIgnoringCase(url, "http://")) {
    rest = url.substr(7);
  } else if (StartsWithIgnoringCase(url, "https://")) {
    parsed.secure = true;
    rest = url.substr(8);
  } else {
    error = "only http:// and https:// URLs are supported";
    return false;
  }
  if (!IsCleanUrlText(url)) {
    error = "the URL holds a blank or a control character";
    return false;
  }

  size_t authority_end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authority_end);
  std::string_view path = authority_end == std::string_view::npos
                              ? std::string_view() : rest.substr(authority_end);

  // The last '@' ends the user information, so "a@b@host" gives user "a@b". The password starts
  // after the first colon of that part.
  size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    std::string_view user_info = authority.substr(0, at);
    size_t colon = user_info.find(':');
    parsed.user = std::string(user_info.substr(0, colon));
    if (colon != std::string_view::npos) parsed.password = std::string(user_info.substr(colon + 1));
    authority = authority.substr(at + 1);
  }

  size_t colon = authority.find(':');
  std::string_view host = authority.substr(0, colon);
  if (host.empty()) {
    error = "the URL names no host";
    return false;
  }
  for (char c : host) {
    if (!IsHostCharacter(c)) {
      error = "the URL's host name is not valid";
      return false;
    }
  }
  parsed.host = std::string(host);
  parsed.port = parsed.secure ? 443 : http_port;
  if (colon != std::string_view::npos) {
    std::string_view digits = authority.substr(colon + 1);
    int port = 0;
    auto [end, result] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    // The order of the tests matters: front() is read only once digits is known to be non-empty,
    // and from_chars must consume every digit, so "80x" fails.
    if (digits.empty() || result != std::errc() || end != digits.data() + digits.size() ||
        digits.front() == '+' || port < 1 || port > 65535) {
      error = "the URL's port is not a number from 1 to 65535";
      return false;
    }
    parsed.port = port;
  }

  // The fragment belongs to the client; the server never sees it.
  path = path.substr(0, path.find('#'));
  if (path.empty() || path.front() != '/') parsed.target = "/";
  for (unsigned char c : path) {
    if (c >= 0x80) {
      AppendPercent(parsed.target, c);
    } else {
      parsed.target += static_cast<char>(c);
    }
  }
  return true;
}

std::string UrlEncode(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 1);
  for (unsigned char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      out += static_cast<char>(c);
    } else {
      AppendPercent(out, c);
    }
  }
  return out;
}

}  // namespace quib
