#include "render/image/png_parser.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "diag/log.h"

namespace quib {
namespace {

// Everything the decoder keeps lives in this plain struct: libpng reports errors by
// longjmp, which skips destructors, so no object with one may be alive in DecodePng.
struct PngDecodeState {
  const uint8_t* next;  // read cursor into the file bytes; null means there is no data
  size_t left;          // bytes after the cursor
  png_structp png;
  png_infop info;
  uint8_t* pixels;  // malloc'd, width x height x 4
  png_bytep* rows;  // malloc'd, one pointer per row into pixels
  png_uint_32 width;
  png_uint_32 height;
  bool has_alpha;
  char reason[200];  // libpng's error text
  size_t allocation_cap;  // the most libpng may allocate at once for this file
  size_t refused;         // the largest allocation refused, 0 when none was
};

// libpng's own allocations (chunk buffers, rows, the inflater) never need more than the file
// holds plus a fixed margin for rows and the inflater; a chunk that declares more is lying
// about a file this small, and the allocation is refused instead of made.
constexpr size_t kPngAllocationMargin = size_t{1} << 20;

png_voidp AllocateForPng(png_structp png, png_alloc_size_t size) {
  auto* state = static_cast<PngDecodeState*>(png_get_mem_ptr(png));
  if (state && size > state->allocation_cap) {
    if (size > state->refused) state->refused = size;
    return nullptr;
  }
  return std::malloc(size);
}

void FreeForPng(png_structp, png_voidp pointer) { std::free(pointer); }

// Copies the requested bytes from the cursor; never reads beyond the end of the file bytes.
void ReadFromMemory(png_structp png, png_bytep out, size_t count) {
  auto* state = static_cast<PngDecodeState*>(png_get_io_ptr(png));
  if (!state || !state->next) png_error(png, "no image data");
  if (count > state->left) png_error(png, "file ends early");
  std::memcpy(out, state->next, count);
  state->next += count;
  state->left -= count;
}

[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
  auto* state = static_cast<PngDecodeState*>(png_get_error_ptr(png));
  if (state) std::snprintf(state->reason, sizeof state->reason, "%s", message);
  png_longjmp(png, 1);
}

// Warnings (such as an odd colour profile) do not stop decoding and are not worth a log line.
void OnPngWarning(png_structp, png_const_charp) {}

void FreeDecodeState(PngDecodeState* state) {
  png_destroy_read_struct(&state->png, state->info ? &state->info : nullptr, nullptr);
  std::free(state->rows);
  state->rows = nullptr;
}

// Grey rows arrive as (grey, alpha) byte pairs at the start of each four-byte-per-pixel row;
// widened in place from the right end so no pair is overwritten before it is read.
void WidenGreyRow(uint8_t* row, png_uint_32 width) {
  for (png_uint_32 x = width; x-- > 0;) {
    const uint8_t grey = row[x * 2];
    const uint8_t alpha = row[x * 2 + 1];
    row[x * 4 + 0] = grey;
    row[x * 4 + 1] = grey;
    row[x * 4 + 2] = grey;
    row[x * 4 + 3] = alpha;
  }
}

// Returns false with state->reason set when libpng fails; the pixels are then freed.
bool DecodePng(PngDecodeState* state) {
  state->png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, state, OnPngError, OnPngWarning,
                                        state, AllocateForPng, FreeForPng);
  if (!state->png) return false;
  state->info = png_create_info_struct(state->png);
  if (!state->info) {
    FreeDecodeState(state);
    return false;
  }
  if (setjmp(png_jmpbuf(state->png))) {
    FreeDecodeState(state);
    std::free(state->pixels);
    state->pixels = nullptr;
    return false;
  }
  png_set_read_fn(state->png, state, ReadFromMemory);
  png_set_user_limits(state->png, kMaxSurfaceSide, kMaxSurfaceSide);
  // libpng allocates a chunk's declared length before reading it. Only the chunks the
  // picture needs are read (the critical ones and tRNS); every other chunk is skipped as it
  // streams by, and AllocateForPng refuses what the file cannot hold.
  static const png_byte kSkipped[] =
      "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0sCAL\0sPLT\0"
      "sRGB\0tEXt\0tIME\0zTXt";
  png_set_keep_unknown_chunks(state->png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  png_set_keep_unknown_chunks(state->png, PNG_HANDLE_CHUNK_NEVER, kSkipped,
                              static_cast<int>(sizeof(kSkipped) / 5));
  png_set_sig_bytes(state->png, 0);
  png_read_info(state->png, state->info);

  png_set_strip_16(state->png);
  png_set_packing(state->png);
  png_set_expand(state->png);
  png_set_filler(state->png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(state->png);
  png_read_update_info(state->png, state->info);

  state->width = png_get_image_width(state->png, state->info);
  state->height = png_get_image_height(state->png, state->info);
  const png_byte color_type = png_get_color_type(state->png, state->info);
  const bool colour = (color_type & PNG_COLOR_MASK_COLOR) != 0;
  state->has_alpha = (color_type & PNG_COLOR_MASK_ALPHA) != 0;
  if (!ImageSizeFits(static_cast<int>(state->width), static_cast<int>(state->height))) {
    png_error(state->png, "image size out of range (more pixels than an image may have)");
  }
  const size_t row_bytes = static_cast<size_t>(state->width) * (colour ? 4 : 2);
  if (png_get_rowbytes(state->png, state->info) != row_bytes) {
    png_error(state->png, "unexpected row layout after the transformations");
  }

  const size_t stride = static_cast<size_t>(state->width) * 4;
  state->pixels = static_cast<uint8_t*>(std::malloc(stride * state->height));
  state->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * state->height));
  if (!state->pixels || !state->rows) png_error(state->png, "out of memory");
  for (png_uint_32 y = 0; y < state->height; ++y) state->rows[y] = state->pixels + y * stride;
  png_read_image(state->png, state->rows);

  if (!colour) {
    for (png_uint_32 y = 0; y < state->height; ++y) WidenGreyRow(state->rows[y], state->width);
  }
  FreeDecodeState(state);
  return true;
}

}  // namespace

DecodedImage PNGParser::parse(const uint8_t* bytes, size_t size) {
  PngDecodeState state{};
  state.next = bytes;
  state.left = bytes ? size : 0;
  state.allocation_cap = state.left + kPngAllocationMargin;
  const bool decoded = DecodePng(&state);
  if (state.refused) {
    LogPrintf("PNGParser: refused to allocate %zu bytes while reading a file of %zu bytes",
              state.refused, size);
  }
  if (!decoded) {
    if (state.reason[0]) LogPrintf("PNGParser: %s", state.reason);
    QUIB_ERROR("Problems loading PNG image.");
  }
  DecodedImage image;
  image.pixels = PixelArray(state.pixels, PixelArrayDeleter{std::free});
  image.width = static_cast<int>(state.width);
  image.height = static_cast<int>(state.height);
  image.has_alpha = state.has_alpha;
  return image;
}

}  // namespace quib
