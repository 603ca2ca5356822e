// Writes the engine's pack archive (".pck"); see storage/pack_container.h for the layout.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "scramble_selection.h"
#include "source_tree.h"

namespace quib {

struct PackSummary {
  size_t files = 0;
  size_t scrambled = 0;
  uint64_t bytes = 0;
};

// files must be sorted by name (CollectSourceFiles does so). Files the selection picks are
// stored scrambled with the build's key. A file that is not to be scrambled but begins with
// the scramble marker 00 0F is refused (ToolError): the engine would descramble it on load
// and hand back different bytes. Scrambling such a file stores it so that it reads back
// exactly.
PackSummary WritePack(const std::vector<SourceFile>& files, ScrambleSelection& scramble,
                      const std::filesystem::path& output);

}  // namespace quib
