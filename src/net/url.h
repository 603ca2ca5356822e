// The URLs and form texts of the net jobs: http:// and https:// URLs split into their parts,
// and the percent-encoding of posted names and values.
#pragma once

#include <string>
#include <string_view>

namespace quib {

struct HttpUrl {
  bool secure = false;      // https
  std::string host;         // name or dotted address, without user information or port
  int port = 0;             // the URL's port, else the scheme's default (80 or 443)
  std::string target;       // path and query, "/" when the URL has none; never a fragment
  std::string user;         // user information written in the URL, if any
  std::string password;
};

// Splits an http:// or https:// URL (scheme in any case) with an optional user, password and
// port. Anything else - another scheme, no host, a bad port, a blank or control character
// anywhere - is refused: false, with error saying why (the URL itself is not repeated, since
// it may hold a password). Bytes above 127 in the path are percent-encoded. http_port is the
// port of http:// URLs that name none.
bool ParseHttpUrl(std::string_view url, int http_port, HttpUrl& parsed, std::string& error);

// True when text holds no blank and no control character.
bool IsCleanUrlText(std::string_view text);

// Letters and digits stay; every other byte becomes "%" and two upper-case hex digits.
std::string UrlEncode(std::string_view text);

}  // namespace quib
