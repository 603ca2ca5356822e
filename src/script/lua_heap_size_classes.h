// The block sizes of the Lua heap's small path and the table that maps a request to one.
//
// Every multiple of 8 bytes up to 256 is a class of its own, so Lua's small objects (strings,
// tables, closures, userdata headers, short arrays) waste nothing. Above that the classes step by
// an eighth of a power of two (at most 12.5 % rounding), and the sizes Lua grows its arrays to
// are classes as well: hash parts are powers of two times 40 bytes, value arrays and pointer
// arrays powers of two times 16 and 8, so they too fit exactly.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace quib::lua_heap {

// Requests up to this size are small; larger ones go to the C library.
inline constexpr size_t kMaxSmallSize = 8192;
// Blocks are aligned to, and sized in multiples of, this.
inline constexpr size_t kGranule = 8;

namespace detail {

inline constexpr size_t kMaxClasses = 128;

struct ClassList {
  std::array<uint16_t, kMaxClasses> sizes{};
  size_t count = 0;
};

constexpr void Insert(ClassList& list, size_t size) {
  if (size == 0 || size > kMaxSmallSize) return;
  size_t at = 0;
  while (at < list.count && list.sizes[at] < size) ++at;
  if (at < list.count && list.sizes[at] == size) return;
  for (size_t i = list.count; i > at; --i) list.sizes[i] = list.sizes[i - 1];
  list.sizes[at] = static_cast<uint16_t>(size);
  ++list.count;
}

constexpr ClassList MakeClassList() {
  ClassList list;
  for (size_t size = kGranule; size <= 256; size += kGranule) Insert(list, size);
  for (size_t power = 256; power < kMaxSmallSize; power *= 2) {
    for (size_t step = 1; step <= 8; ++step) Insert(list, power + power / 8 * step);
  }
  for (size_t unit : {size_t{8}, size_t{16}, size_t{40}}) {
    for (size_t size = unit; size <= kMaxSmallSize; size *= 2) Insert(list, size);
  }
  return list;
}

inline constexpr ClassList kClassList = MakeClassList();

}  // namespace detail

// How many classes there are; class c holds blocks of ClassSize(c) bytes, ascending.
inline constexpr size_t kClassCount = detail::kClassList.count;
static_assert(kClassCount <= detail::kMaxClasses);
static_assert(kClassCount <= 256, "class numbers are stored in bytes");

constexpr size_t ClassSize(size_t size_class) { return detail::kClassList.sizes[size_class]; }

namespace detail {

// Class of each request size in granules (index (size + 7) / 8).
inline constexpr size_t kLookupSize = kMaxSmallSize / kGranule + 1;

constexpr std::array<uint8_t, kLookupSize> MakeLookup() {
  std::array<uint8_t, kLookupSize> lookup{};
  size_t size_class = 0;
  for (size_t granules = 0; granules < kLookupSize; ++granules) {
    while (ClassSize(size_class) < granules * kGranule) ++size_class;
    lookup[granules] = static_cast<uint8_t>(size_class);
  }
  return lookup;
}

inline constexpr std::array<uint8_t, kLookupSize> kLookup = MakeLookup();

}  // namespace detail

// The smallest class holding size bytes; size in 1..kMaxSmallSize.
inline size_t ClassOf(size_t size) { return detail::kLookup[(size + kGranule - 1) / kGranule]; }

}  // namespace quib::lua_heap
