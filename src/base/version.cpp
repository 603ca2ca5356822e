/*
 * Returns build-time text: the version and revision macros from quib/revision.h and the compiler's
 * __DATE__.
 */
#include "base/version.h"

#include "quib/revision.h"

namespace quib {

const char* EngineVersion() { return QUIB_VERSION_TEXT; }
const char* EngineBuildDate() { return __DATE__; }
const char* EngineRevisionId() { return QUIB_REVISION_ID; }

}  // namespace quib
