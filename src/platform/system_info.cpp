/*
 * Builds the system name from uname's kernel name, release and machine, joined by single spaces.
 */
#include "platform/system_info.h"

#include <sys/utsname.h>

namespace quib {

std::string OperatingSystemName() {
  struct utsname system {};
  if (::uname(&system) != 0) return std::string();
  return std::string(system.sysname) + " " + system.release + " " + system.machine;
}

}  // namespace quib
