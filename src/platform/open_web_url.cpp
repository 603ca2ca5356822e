/*
 * Accepts a URL for the opener only if it has an http or https scheme, something after it, and no
 * byte up to space or DEL.
 */
#include "base/ascii.h"
#include "platform/open_web.h"

namespace quib {

bool IsOpenableWebUrl(std::string_view url) {
  size_t scheme = StartsWithIgnoringCase(url, "http://")    ? 7
                  : StartsWithIgnoringCase(url, "https://") ? 8
                                                            : 0;
  if (scheme == 0 || url.size() == scheme) return false;
  for (unsigned char c : url) {
    if (c <= 0x20 || c == 0x7f) return false;
  }
  return true;
}

}  // namespace quib
