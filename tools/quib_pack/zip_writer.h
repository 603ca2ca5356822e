// Writes a ZIP archive (".pak") that the engine mounts: every file deflated and encrypted
// with the traditional PKWARE method under the build's ZIP password, plus an entry for each
// directory so that directory searches find them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "source_tree.h"

namespace quib {

struct ZipSummary {
  size_t files = 0;
  size_t directories = 0;
};

// files must be sorted by name (CollectSourceFiles does so); entries keep that order.
ZipSummary WriteZip(const std::vector<SourceFile>& files, const std::string& password,
                    const std::filesystem::path& output);

}  // namespace quib
