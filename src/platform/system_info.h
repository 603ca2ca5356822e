// The name of the operating system the engine runs on, for the log.
#pragma once

#include <string>

namespace quib {

// "Linux 6.1.0 x86_64", "Windows 10.0 (build 19045)"; empty when it can't be read.
std::string OperatingSystemName();

}  // namespace quib
