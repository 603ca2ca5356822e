// Opening a web page in the user's browser, through the desktop's opener program.
#pragma once

#include <string_view>

namespace quib {

// True for an http:// or https:// URL (scheme in any case) without blanks or control
// characters: the only URLs handed to the opener.
bool IsOpenableWebUrl(std::string_view url);

// Starts "xdg-open" (found on PATH) with the URL as its one argument - an argument vector,
// never a shell - and does not wait for it. False when the URL is not openable or the program
// could not be started.
bool OpenWebPage(std::string_view url);

}  // namespace quib
