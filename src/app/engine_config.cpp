/*
 * Defines the global configuration and process flags the engine shares.
 */
#include "app/engine_config.h"

namespace quib {

EngineConfig g_config;
ProcessFlags g_process;

}  // namespace quib
