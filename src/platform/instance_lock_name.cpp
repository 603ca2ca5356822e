/*
 * Builds InstanceLock's file name byte by byte: "My Game!" gives "My_Game_.lock".
 */
#include "platform/instance_lock.h"

namespace quib {

std::string InstanceLock::LockFileName(const std::string& product_name) {
  std::string name;
  for (unsigned char c : product_name) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                c == '-' || c == '_' || c == '.';
    name.push_back(keep ? static_cast<char>(c) : '_');
  }
  // Empty or all-dot names get a prefix: "" gives "_.lock" and ".." gives "_...lock".
  if (name.empty() || name.find_first_not_of('.') == std::string::npos) name = "_" + name;
  return name + ".lock";
}

}  // namespace quib
