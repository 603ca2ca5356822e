/*
 * Encodes bytes as padded Base64 without line breaks, through CryptBinaryToStringA and its usual
 * two calls.
 */
#include "net/base64.h"

#include <windows.h>

#include <wincrypt.h>

namespace quib {

std::string Base64Encode(std::string_view bytes) {
  if (bytes.empty()) return {};
  const auto* data = reinterpret_cast<const BYTE*>(bytes.data());
  DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
  DWORD size = 0;  // with the terminating zero
  // The first call only asks for the size. Any failure gives an empty string, which cannot be told
  // apart from the result for empty input.
  if (!CryptBinaryToStringA(data, static_cast<DWORD>(bytes.size()), flags, nullptr, &size)) return {};
  std::string encoded(size, '\0');
  if (!CryptBinaryToStringA(data, static_cast<DWORD>(bytes.size()), flags, encoded.data(), &size)) {
    return {};
  }
  encoded.resize(size);  // now without the zero
  return encoded;
}

}  // namespace quib
