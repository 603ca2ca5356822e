/*
 * Defines the two process-wide records, each starting with its declared defaults.
 */
#include "base/engine_config.h"

namespace quib {

EngineConfig g_config;
ProcessFlags g_process;

}  // namespace quib
