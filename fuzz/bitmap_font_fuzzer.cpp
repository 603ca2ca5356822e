// Bitmap font description files (<font, <glyph and <char lines).
#include "fuzz_support.h"
#include "text/bitmap_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quib::fuzz::Refusable([&] {
    quib::BitmapFont font;
    if (!font.parseDescription(quib::fuzz::AsText(data, size))) return;
    (void)font.layoutMetrics();
    for (char16_t character = 0; character < 128; ++character) {
      int glyph = 0;
      float advance = 0.0f;
      if (font.findGlyph(character, glyph, advance) &&
          (glyph < 0 || glyph >= static_cast<int>(font.glyphs().size())))
        __builtin_trap();  // a character must map to a glyph that exists
    }
  });
  return 0;
}
