// Base64 (RFC 4648, with padding, no line breaks) for the HTTP Basic credentials, from the
// system's own encoder: OpenSSL's on POSIX systems, CryptBinaryToString on Windows, so that a
// Windows build without OpenSSL (QUIB_WITH_NET=OFF) has it too.
#pragma once

#include <string>
#include <string_view>

namespace quib {

std::string Base64Encode(std::string_view bytes);

}  // namespace quib
