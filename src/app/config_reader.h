// Reading the configuration record from its three sources.
#pragma once

#include <string_view>

#include "base/engine_config.h"

namespace quib {

class QStoreNode;

// language.txt: its trimmed content, when not empty, becomes the language.
void ApplyLanguageText(std::string_view text, EngineConfig& config);
// version.txt: the first piece is the build number, the second the build date.
void ApplyVersionText(std::string_view text, EngineConfig& config);
// Every configuration key, in the order the engine reads them; missing keys keep their value.
void ApplyConfigDocument(const QStoreNode& root, EngineConfig& config);

}  // namespace quib
