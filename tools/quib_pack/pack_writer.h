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

// files must be sorted by name (CollectSourceFiles does so). Files that scramble selects are
// stored scrambled with the build's key. The engine descrambles every entry that begins with
// the scramble marker 00 0F, so a file that already begins with it is refused (ToolError)
// unless it is selected by scramble (stored scrambled once more: it reads back exactly as
// it is) or by keep_scrambled (it was scrambled on purpose and is stored as it is: the
// engine descrambles it, as it would in a data folder). A file selected by both is refused.
PackSummary WritePack(const std::vector<SourceFile>& files, ScrambleSelection& scramble,
                      ScrambleSelection& keep_scrambled, const std::filesystem::path& output);

}  // namespace quib
