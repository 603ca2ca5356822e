/*
 * Times TrueType text measurement and draws a preview of the loaded TrueType fonts. The benchmark
 * builds a fixed 230-character alphabet, generates 1000 random texts from a fixed-seed generator
 * so every run measures the same texts, and measures each with the font "common" at size 18,
 * giving about half of them a wrap width.
 */
#include "text/font_benchmark.h"

#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "base/engine_config.h"
#include "diag/log.h"
#include "storage/storage.h"
#include "text/debug_text.h"
#include "text/true_text.h"

namespace quib {
namespace {

constexpr int kBenchmarkEntries = 1000;

// 230 characters: 20 blanks, ASCII letters, digits and punctuation, accented Latin letters.
std::vector<char32_t> BenchmarkAlphabet() {
  // Twenty spaces weight the draw so texts break into words.
  std::vector<char32_t> alphabet(20, U' ');
  for (char32_t c = U'a'; c <= U'z'; ++c) alphabet.push_back(c);
  for (char32_t c = U'A'; c <= U'Z'; ++c) alphabet.push_back(c);
  for (char32_t c = U'0'; c <= U'9'; ++c) alphabet.push_back(c);
  for (char c : std::string(".,;:!?'\"-()[]/&%+*=<>@#$_")) alphabet.push_back(static_cast<char32_t>(c));
  // Those loops give 107 characters; this adds U+00C0 to U+00FF except the multiplication and
  // division signs, 62 more.
  for (char32_t c = 0xC0; c <= 0xFF && alphabet.size() < 230; ++c) {
    if (c != 0xD7 && c != 0xF7) alphabet.push_back(c);
  }
  // The remaining 61 come from U+0100 up, ending at U+013C.
  for (char32_t c = 0x100; alphabet.size() < 230; ++c) alphabet.push_back(c);
  return alphabet;
}

// Encodes code points below U+10000 as one, two or three UTF-8 bytes; U+00E9 gives 0xC3 0xA9.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

std::string RunFontBenchmark() {
  if (!g_config.true_text) return {};
  Storage& storage = TheStorage();
  if (!storage.Exists("fonts/common.fn2") && !storage.Exists("fonts/common.ttf") &&
      !storage.Exists("fonts/common.otf")) {
    LogPrintf("Font benchmark: there is no font named common");
    return {};
  }
  // Re-creating the caches makes every run start from empty caches.
  TrueTextDestroy();
  TrueTextInit();
  const std::vector<char32_t> alphabet = BenchmarkAlphabet();
  // A fixed seed repeats the same texts, lengths and wrap widths on every run.
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> length(10, 209);
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> wrap(50, 549);
  std::uniform_int_distribution<int> coin(0, 1);
  TrueText_Font* font = GetTrueTextFont("common", 18.0f);
  long characters = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int entry = 0; entry < kBenchmarkEntries; ++entry) {
    std::string text;
    const int count = length(random);
    for (int i = 0; i < count; ++i) AppendUtf8(text, alphabet[pick(random)]);
    characters += count;
    // The coin is drawn first; only on 1 is a width from 50 to 549 drawn, otherwise the width is
    // 0.
    const float width = coin(random) ? static_cast<float>(wrap(random)) : 0.0f;
    MeasureTrueText(*font, text, width, 0.0f, 0);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // A zero duration divides by 1e-9 instead of 0.
  const double divisor = seconds > 0.0 ? seconds : 1e-9;
  char line[256];
  std::snprintf(line, sizeof line,
                "Font benchmark: preparing %d entries (%d characters) took %.2f seconds (%.2f "
                "entry/s, %.2f chars/s)",
                kBenchmarkEntries, static_cast<int>(characters), seconds,
                kBenchmarkEntries / divisor, static_cast<double>(characters) / divisor);
  LogPrintf("%s", line);
  return line;
}

void DrawFontPreview(int mode) {
  if (mode == 0) return;
  float y = 60.0f;
  for (const TrueText_Font* font : LoadedTrueTextFonts()) {
    char line[160];
    std::snprintf(line, sizeof line, "%s %.1f (%s)", font->name.c_str(),
                  static_cast<double>(font->size), font->font_file.c_str());
    // A translucent black shadow one pixel down and right goes first, then the text over it.
    DrawDebugText(6.0f, y + 1.0f, line, 0x80000000u);
    DrawDebugText(5.0f, y, line, 0xFFFFFFE6u);
    y += 16.0f;
    if (mode == 2) {
      // RenderTrueText takes a non-const font, hence the cast.
      auto* drawn = const_cast<TrueText_Font*>(font);
      RenderTrueText(*drawn, "The quick brown fox jumps over the lazy dog 0123456789", 5.0f, y,
                     0.0f, 0.0f, 0.0f, 0, 0xFFFFFFFFu);
      y += drawn->line_height + 4.0f;
    }
  }
}

}  // namespace quib
