/*
 * Checks the scrambling codec on its own. Scramble puts the two marker bytes 00 0F in front of the
 * data and combines each data byte with a key, cycling through the key. Descramble undoes this
 * only for data that starts with the marker. IsScrambled tests for that marker. Every round trip
 * runs Scramble and then Descramble, checking sizes, bytes and the trailing zero the result buffer
 * keeps.
 */
#include "storage/scramble.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quib/build_settings.h"

namespace quib {
namespace {

// Bytes follow i * 37 + 11, wrapping at 256 (i = 7 gives 270, stored as 14), so neighbouring bytes
// differ. Because 37 is odd, any 256 consecutive positions hold every byte value once.
std::vector<uint8_t> Sample(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
  return bytes;
}

TEST(ScrambleTest, RoundTripsEverySizeAroundTheKeyLength) {
  // Covers empty and one-byte input, one below, at and one above the 48-byte key length, and 97,
  // which is two whole key cycles plus one byte.
  for (size_t size : {0u, 1u, 2u, 47u, 48u, 49u, 97u, 1000u}) {
    std::vector<uint8_t> plain = Sample(size);
    FileBuffer scrambled = Scramble(plain.data(), plain.size());
    ASSERT_EQ(scrambled.size, size + 2);
    ASSERT_TRUE(IsScrambled(scrambled.data.get(), scrambled.size));
    std::optional<FileBuffer> back = Descramble(scrambled.data.get(), scrambled.size);
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->size, size);
    EXPECT_EQ(std::vector<uint8_t>(back->data.get(), back->data.get() + back->size), plain)
        << "size " << size;
    // The result keeps one readable zero byte past size, so data[size] is valid even when size is
    // 0.
    EXPECT_EQ(back->data[back->size], 0) << "the buffer keeps its terminating zero";
  }
}

TEST(ScrambleTest, CombinesEachByteWithTheBuildKeyCyclically) {
  const std::string key = build_settings::kScrambleKey;
  ASSERT_EQ(key.size(), 48u);
  // With all-zero input each output byte after the marker equals the key byte at its position, so
  // the key cycle can be read straight off the output.
  std::vector<uint8_t> zeros(100, 0);
  FileBuffer scrambled = Scramble(zeros.data(), zeros.size());
  EXPECT_EQ(scrambled.data[0], 0x00);
  EXPECT_EQ(scrambled.data[1], 0x0F);
  for (size_t i = 0; i < zeros.size(); ++i) {
    // Position i uses key[i % 48], so byte 50 uses key[2]. The cycle restarts with no gap or
    // offset.
    ASSERT_EQ(scrambled.data[2 + i], static_cast<uint8_t>(key[i % 48])) << "byte " << i;
  }
}

TEST(ScrambleTest, AnotherKeyGivesAnotherContent) {
  std::vector<uint8_t> plain = Sample(60);
  FileBuffer with_build_key = Scramble(plain.data(), plain.size());
  // The third argument replaces the build key. Only bytes 2 to 61 are compared, which are the 60
  // content bytes after the marker, because the marker is the same for every key.
  FileBuffer with_other_key = Scramble(plain.data(), plain.size(), "OtherKey");
  EXPECT_NE(std::vector<uint8_t>(with_build_key.data.get() + 2, with_build_key.data.get() + 62),
            std::vector<uint8_t>(with_other_key.data.get() + 2, with_other_key.data.get() + 62));
  std::optional<FileBuffer> back =
      Descramble(with_other_key.data.get(), with_other_key.size, "OtherKey");
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(std::vector<uint8_t>(back->data.get(), back->data.get() + back->size), plain);
}

TEST(DescrambleTest, OnlyDataWithTheMarkerIsDescrambled) {
  const uint8_t one_zero[] = {0x00};
  const uint8_t wrong_second[] = {0x00, 0x0E, 0x41};
  const uint8_t wrong_first[] = {0x01, 0x0F, 0x41};
  // A single 00 byte is too short to hold the marker, and a wrong first or second byte also means
  // the data is plain, so no value is returned.
  EXPECT_FALSE(Descramble(one_zero, 1).has_value());
  EXPECT_FALSE(Descramble(wrong_second, 3).has_value());
  EXPECT_FALSE(Descramble(wrong_first, 3).has_value());

  const uint8_t marker_only[] = {0x00, 0x0F};
  // Data made only of the marker is a scrambled empty file. The result must still be a real buffer
  // of size 0 so callers can tell it apart from a failure.
  std::optional<FileBuffer> empty = Descramble(marker_only, 2);
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(static_cast<bool>(*empty)) << "an empty file is a buffer, not null";
  EXPECT_EQ(empty->size, 0u);
}

}  // namespace
}  // namespace quib
