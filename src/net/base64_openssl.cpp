/*
 * Encodes bytes as padded Base64 through OpenSSL's EVP_EncodeBlock.
 */
#include "net/base64.h"

#include <openssl/evp.h>

#include <vector>

namespace quib {

std::string Base64Encode(std::string_view bytes) {
  // Makes room for 4 characters per started 3-byte group, plus the terminating zero that
  // EVP_EncodeBlock writes: 5 bytes need 9.
  std::vector<unsigned char> encoded(4 * ((bytes.size() + 2) / 3) + 1);
  int length = EVP_EncodeBlock(encoded.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                               static_cast<int>(bytes.size()));
  return std::string(reinterpret_cast<const char*>(encoded.data()), static_cast<size_t>(length));
}

}  // namespace quib
