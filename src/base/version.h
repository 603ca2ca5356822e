// The engine version constants, fixed when the engine is built.
#pragma once

namespace quib {

const char* EngineVersion();     // "3.X"
const char* EngineBuildDate();   // the compiler's date: "Mmm dd yyyy"
const char* EngineRevisionId();  // short changeset id, "+" when built from a changed tree

}  // namespace quib
