/*
 * Checks how ParseHttpUrl splits accepted http and https URLs into scheme, host, port, target and
 * credentials, and that every refused URL gets the exact reason text. Also checks that UrlEncode
 * keeps only ASCII letters and digits and writes every other byte as an upper-case %XX escape.
 */
#include "net/url.h"

#include <gtest/gtest.h>

namespace quib {
namespace {

// One accepted URL together with every field ParseHttpUrl is expected to fill in for it. An empty
// user or password means the URL carries none.
struct UrlCase {
  const char* url;
  bool secure;
  const char* host;
  int port;
  const char* target;
  const char* user;
  const char* password;
};

TEST(ParseHttpUrlTest, SplitsAcceptedUrls) {
  // The scheme matches in any case, while the host keeps its case. Https defaults to port 443 and
  // http to 80. A missing path becomes "/" even before a query, the fragment is dropped, and the
  // UTF-8 bytes of a non-ASCII path are escaped as %C3%A9.
  const UrlCase cases[] = {
      {"http://example.com/a/b?c=d", false, "example.com", 80, "/a/b?c=d", "", ""},
      {"HTTPS://Example.com", true, "Example.com", 443, "/", "", ""},
      {"http://127.0.0.1:8080", false, "127.0.0.1", 8080, "/", "", ""},
      {"https://host:8443/x#part", true, "host", 8443, "/x", "", ""},
      {"http://host?q=1", false, "host", 80, "/?q=1", "", ""},
      {"http://ann:pw@host:81/p", false, "host", 81, "/p", "ann", "pw"},
      {"http://ann@host/", false, "host", 80, "/", "ann", ""},
      {"http://host/caf\xc3\xa9", false, "host", 80, "/caf%C3%A9", "", ""},
  };
  for (const UrlCase& c : cases) {
    HttpUrl parsed;
    std::string error;
    ASSERT_TRUE(ParseHttpUrl(c.url, 80, parsed, error)) << c.url << ": " << error;
    EXPECT_EQ(parsed.secure, c.secure) << c.url;
    EXPECT_EQ(parsed.host, c.host) << c.url;
    EXPECT_EQ(parsed.port, c.port) << c.url;
    EXPECT_EQ(parsed.target, c.target) << c.url;
    EXPECT_EQ(parsed.user, c.user) << c.url;
    EXPECT_EQ(parsed.password, c.password) << c.url;
  }
}

TEST(ParseHttpUrlTest, RefusesEverythingElseWithAReason) {
  // A percent escape in the host and a bracketed IPv6 host are refused. The port must be bare
  // decimal digits from 1 to 65535, so an empty port, a sign or a letter fails.
  const std::pair<const char*, const char*> cases[] = {
      {"ftp://host/", "only http:// and https:// URLs are supported"},
      {"host/path", "only http:// and https:// URLs are supported"},
      {"javascript:alert(1)", "only http:// and https:// URLs are supported"},
      {"http://", "the URL names no host"},
      {"http://:80/", "the URL names no host"},
      {"http://host /", "the URL holds a blank or a control character"},
      {"http://host/a\r\nX-Evil: 1", "the URL holds a blank or a control character"},
      {"http://host/\x7f", "the URL holds a blank or a control character"},
      {"http://ho%73t/", "the URL's host name is not valid"},
      {"http://[::1]:80/", "the URL's host name is not valid"},
      {"http://host:/", "the URL's port is not a number from 1 to 65535"},
      {"http://host:0/", "the URL's port is not a number from 1 to 65535"},
      {"http://host:65536/", "the URL's port is not a number from 1 to 65535"},
      {"http://host:+80/", "the URL's port is not a number from 1 to 65535"},
      {"http://host:8o/", "the URL's port is not a number from 1 to 65535"},
  };
  for (auto [url, reason] : cases) {
    HttpUrl parsed;
    std::string error;
    EXPECT_FALSE(ParseHttpUrl(url, 80, parsed, error)) << url;
    EXPECT_EQ(error, reason) << url;
  }
}

// Even '-', '_', '.' and '~' are escaped. The two-byte string is built with an explicit length so
// that the leading NUL byte is kept and encoded as %00.
TEST(UrlEncodeTest, KeepsLettersAndDigitsAndEscapesEveryOtherByte) {
  EXPECT_EQ(UrlEncode("a b&c"), "a%20b%26c");
  EXPECT_EQ(UrlEncode("Az09-_.~=%"), "Az09%2D%5F%2E%7E%3D%25");
  EXPECT_EQ(UrlEncode(std::string("\0\xff", 2)), "%00%FF");
  EXPECT_EQ(UrlEncode(""), "");
}

}  // namespace
}  // namespace quib
