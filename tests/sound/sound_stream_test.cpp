// The WAV and Ogg Vorbis streams on fixtures made by sox and on crafted headers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/log_capture.h"
#include "sound/sound_stream.h"
#include "sound_test_support.h"
#include "storage/storage_test_support.h"

namespace quib {
namespace {

using test::Bytes;
using ::testing::HasSubstr;

// Builds the canonical 44-byte RIFF header, every field little-endian: the RIFF size is 36 +
// data_size (the header after its first eight bytes plus the data), the fmt chunk is 16 bytes,
// byte rate is rate * channels * bits / 8 and block align is channels * bits / 8. For example,
// 16-bit stereo at 22050 Hz gives a byte rate of 88200 and a block align of 4.
Bytes WaveHeader(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits,
                 uint32_t data_size) {
  Bytes bytes;
  bytes.reserve(44);
  auto text = [&](const char* tag) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(tag[i]));
  };
  // u16 pushes the low byte first and u32 writes its low half first, so both store little-endian.
  auto u16 = [&](uint16_t v) { bytes.push_back(v & 0xff), bytes.push_back(v >> 8); };
  auto u32 = [&](uint32_t v) { u16(v & 0xffff), u16(v >> 16); };
  text("RIFF"), u32(36 + data_size), text("WAVE"), text("fmt "), u32(16);
  u16(format), u16(channels), u32(rate), u32(rate * channels * bits / 8);
  u16(static_cast<uint16_t>(channels * bits / 8)), u16(bits);
  text("data"), u32(data_size);
  return bytes;
}

// The fixture folder and a fresh temporary folder are both mounted, so a bare name such as
// "tail.wav" finds either a sox fixture or a file written by WriteTemp.
class SoundStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    storage_.Mount(QUIB_SOUND_FIXTURES);
    storage_.Mount(temp_.path());
  }
  void WriteTemp(const std::string& name, const Bytes& bytes) {
    test::WriteFile(temp_ / name, bytes);
  }
  // The text of the fatal error opening path raises.
  std::string OpenError(const std::string& path) {
    // The captured log text is returned only when CreateSoundStream throws ErrorException. A
    // stream that opens gives exactly "no error", which the Ogg test compares against.
    LogCapture log;
    try {
      CreateSoundStream(path);
    } catch (const ErrorException&) {
      return log.text();
    }
    return "no error";
  }
  // Appends only the count each Read returned, so a short last read adds no stale buffer bytes.
  // The loop ends only when Read returns zero.
  static std::vector<uint8_t> ReadAll(QSoundStream& stream, size_t piece) {
    std::vector<uint8_t> all;
    std::vector<uint8_t> buffer(piece);
    while (size_t count = stream.Read(buffer.data(), piece)) {
      all.insert(all.end(), buffer.begin(), buffer.begin() + count);
    }
    return all;
  }

  test::TempDir temp_;
  test::MountedStorage storage_;
};

struct WaveCase {
  const char* file;
  unsigned format;
  int channels;
  int bytes_per_frame;
};

TEST_F(SoundStreamTest, WaveHeadersGiveFormatLengthAndTheStoredSamples) {
  // Each fixture holds 2205 frames at 22050 Hz, that is 0.1 s. bytes_per_frame is channels * bytes
  // per sample, e.g. 2 * 2 = 4 for 16-bit stereo.
  const WaveCase cases[] = {{"tone8_mono.wav", 0x1100, 1, 1},
                            {"tone16_mono.wav", 0x1101, 1, 2},
                            {"tone8_stereo.wav", 0x1102, 2, 2},
                            {"tone16_stereo.wav", 0x1103, 2, 4}};
  for (const WaveCase& c : cases) {
    SCOPED_TRACE(c.file);
    auto stream = CreateSoundStream(c.file);
    EXPECT_EQ(stream->format, c.format);
    EXPECT_EQ(stream->channels, c.channels);
    EXPECT_EQ(stream->sample_rate, 22050);
    EXPECT_EQ(stream->frames, 2205);
    // For 16-bit stereo this is 2205 * 4 = 8820 bytes.
    EXPECT_EQ(stream->total_bytes, 2205 * c.bytes_per_frame);
    EXPECT_NEAR(stream->duration, 0.1f, 1e-4f);
    Bytes file = test::ReadFile(test::SoundFixture(c.file));
    std::vector<uint8_t> data = ReadAll(*stream, 1000);
    ASSERT_EQ(data.size(), static_cast<size_t>(stream->total_bytes));
    // The fixtures are expected to hold their samples right after the 44-byte header, so the
    // decoded bytes must equal the file from offset 44 on.
    EXPECT_TRUE(std::equal(data.begin(), data.end(), file.begin() + 44));
  }
}

// The first read takes 64 of the 100 stated bytes and the second takes the remaining 36, whose
// last byte has the value 99. The third read returns 0 instead of running into the 0xEE tail.
// Rewind restarts at data byte 0.
TEST_F(SoundStreamTest, ReadStopsAtTheDataEndAndRewindStartsAgain) {
  // 100 data bytes followed by bytes of another chunk that must not be delivered.
  Bytes file = WaveHeader(1, 1, 8000, 8, 100);
  for (int i = 0; i < 100; ++i) file.push_back(static_cast<uint8_t>(i));
  file.resize(file.size() + 50, 0xEE);
  WriteTemp("tail.wav", file);
  auto stream = CreateSoundStream("tail.wav");
  uint8_t buffer[64];
  EXPECT_EQ(stream->Read(buffer, 64), 64u);
  EXPECT_EQ(stream->Read(buffer, 64), 36u);
  EXPECT_EQ(buffer[35], 99);
  EXPECT_EQ(stream->Read(buffer, 64), 0u);
  stream->Rewind();
  EXPECT_EQ(stream->Read(buffer, 64), 64u);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(buffer[63], 63);
}

// The file keeps only 100 - 44 = 56 data bytes, which is 56 / 4 = 14 frames of 16-bit stereo, even
// though the header states 0x7fffffff.
TEST_F(SoundStreamTest, StatedSizesAreCutToTheFileAndToWholeFrames) {
  // A 100-byte file claiming 2 GB of data delivers the 56 bytes it holds.
  Bytes huge = WaveHeader(1, 2, 22050, 16, 0x7fffffff);
  huge.resize(100, 1);
  WriteTemp("huge.wav", huge);
  auto stream = CreateSoundStream("huge.wav");
  EXPECT_EQ(stream->total_bytes, 56);
  EXPECT_EQ(stream->frames, 14);
  EXPECT_EQ(ReadAll(*stream, 4096).size(), 56u);

  // 16-bit stereo data of 10 bytes holds two whole frames and half a frame.
  Bytes ragged = WaveHeader(1, 2, 22050, 16, 10);
  ragged.resize(ragged.size() + 10, 2);
  WriteTemp("ragged.wav", ragged);
  stream = CreateSoundStream("ragged.wav");
  EXPECT_EQ(stream->total_bytes, 8);
  // Only a multiple of 4 is required, and zero meets that, so 3-byte pieces, smaller than a frame,
  // need not deliver anything. The full read after Rewind checks the 8 bytes.
  EXPECT_EQ(ReadAll(*stream, 3).size() % 4, 0u);
  stream->Rewind();
  EXPECT_EQ(ReadAll(*stream, 4096).size(), 8u);
}

TEST_F(SoundStreamTest, BadWaveFilesAreFatalWithTheirMessage) {
  // Cut to 30 bytes, the file is shorter than the 44-byte header. The other crafted files change
  // one field each: rate 0, format 3, 6 channels or 24 bits.
  Bytes short_file = WaveHeader(1, 1, 22050, 16, 0);
  short_file.resize(30);
  WriteTemp("short.wav", short_file);
  WriteTemp("rate0.wav", WaveHeader(1, 1, 0, 16, 0));
  WriteTemp("float.wav", WaveHeader(3, 1, 22050, 16, 0));
  WriteTemp("surround.wav", WaveHeader(1, 6, 22050, 16, 0));
  WriteTemp("bits24.wav", WaveHeader(1, 1, 22050, 24, 0));
  struct Case {
    const char* file;
    const char* message;
  } cases[] = {{"short.wav", "Wrong wave file"},
               {"rate0.wav", "Incompatible wave format"},
               {"float.wav", "Incompatible wave format"},
               {"surround.wav", "Incompatible wave format"},
               {"bits24.wav", "Incompatible wave format"},
               {"list_chunk.wav", "Wrong wave data"},
               {"missing.wav", "WaveStream(\"missing.wav\") failed: fopen failed"},
               {"missing.ogg", "OggStream(\"missing.ogg\") failed: fopen failed"},
               {"tone.mp3", "Unknown sound format for \"tone.mp3\""},
               {"tone16_mono.WAV", "Unknown sound format"}};
  // The missing files show that the decoder is picked by extension before the file is opened.
  // "tone16_mono.WAV" shows that the extension must match in lower case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string error = OpenError(c.file);
    EXPECT_THAT(error, HasSubstr(c.message));
    EXPECT_THAT(error, HasSubstr("ERROR AT "));
  }
  // Something that is not Ogg Vorbis at all.
  WriteTemp("text.ogg", test::ToBytes("this is no Ogg stream, only a text file"));
  // Only the prefix is checked, because the reason the decoder gives is not asserted.
  EXPECT_THAT(OpenError("text.ogg"), HasSubstr("OggStream(\"text.ogg\") failed: "));
}

// 8820 frames at 44100 Hz are 0.2 s. Samples are always 16-bit, so total_bytes is frames * 2 *
// channels, e.g. 35280 for stereo. The second read after Rewind, with a larger piece, must give
// the same total.
TEST_F(SoundStreamTest, OggStreamsDeliverSixteenBitFramesOfOneOrTwoChannels) {
  struct Case {
    const char* file;
    unsigned format;
    int channels;
  } cases[] = {{"tone_mono.ogg", 0x1101, 1}, {"tone_stereo.ogg", 0x1103, 2},
               // Three channels are mixed down to two and counted as two.
               {"tone_3ch.ogg", 0x1103, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto stream = CreateSoundStream(c.file);
    EXPECT_EQ(stream->format, c.format);
    EXPECT_EQ(stream->channels, c.channels);
    EXPECT_EQ(stream->sample_rate, 44100);
    EXPECT_EQ(stream->frames, 8820);
    EXPECT_EQ(stream->total_bytes, 8820 * 2 * c.channels);
    EXPECT_NEAR(stream->duration, 0.2f, 1e-4f);
    EXPECT_EQ(ReadAll(*stream, 4096).size(), static_cast<size_t>(stream->total_bytes));
    stream->Rewind();
    EXPECT_EQ(ReadAll(*stream, 65536).size(), static_cast<size_t>(stream->total_bytes));
  }
}

// The Ogg page checksum (polynomial 0x04C11DB7, no reflection, starting from 0).
uint32_t OggChecksum(const uint8_t* bytes, size_t size) {
  // Each byte is XORed into the top eight bits and then shifted out one bit at a time, XORing in
  // the polynomial whenever the top bit was set. No final XOR is applied.
  uint32_t crc = 0;
  for (size_t i = 0; i < size; ++i) {
    crc ^= static_cast<uint32_t>(bytes[i]) << 24;
    for (int bit = 0; bit < 8; ++bit) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}

// A comment header stating a vendor text of about 2 GiB in a packet of a few bytes, with a
// correct page checksum: refused before the decoder allocates and fills the text, from the
// disk and from memory alike.
TEST_F(SoundStreamTest, OggCommentLengthsBeyondTheirPacketAreRefusedBeforeDecoding) {
  Bytes bytes = test::ReadFile(std::string(QUIB_SOUND_FIXTURES) + "/tone_mono.ogg");
  // An Ogg page has a 27-byte fixed header whose byte 26 counts the lacing bytes that follow it;
  // their sum is the body size. The first page therefore ends at 27 + segments + sum.
  const size_t second_page = 27 + bytes[26] + [&] {
    size_t body = 0;
    for (int i = 0; i < bytes[26]; ++i) body += bytes[27 + i];
    return body;
  }();
  ASSERT_LT(second_page + 27, bytes.size());
  ASSERT_EQ(std::memcmp(&bytes[second_page], "OggS", 4), 0);
  const size_t segments = bytes[second_page + 26];
  size_t page_size = 27 + segments;
  for (size_t i = 0; i < segments; ++i) page_size += bytes[second_page + 27 + i];
  // The comment packet is expected to start right after the second page's lacing table.
  const size_t packet = second_page + 27 + segments;
  ASSERT_EQ(std::memcmp(&bytes[packet], "\x03vorbis", 7), 0);
  const uint32_t vendor_length = 0x7FFFFFF0u;
  // After the 7-byte "\x03vorbis" tag comes the 32-bit little-endian vendor length, which is
  // overwritten here.
  for (int i = 0; i < 4; ++i) bytes[packet + 7 + i] = static_cast<uint8_t>(vendor_length >> (8 * i));
  // The checksum field at page offsets 22 to 25 must be zero while the CRC is computed and is then
  // stored little-endian. This way the page is refused for the length and not for a stale
  // checksum.
  std::memset(&bytes[second_page + 22], 0, 4);
  const uint32_t crc = OggChecksum(&bytes[second_page], page_size);
  for (int i = 0; i < 4; ++i) bytes[second_page + 22 + i] = static_cast<uint8_t>(crc >> (8 * i));
  WriteTemp("vendor.ogg", bytes);
  EXPECT_THAT(OpenError("vendor.ogg"), HasSubstr("OggStream(\"vendor.ogg\") failed: "));
  // The untouched file still opens.
  EXPECT_EQ(OpenError("tone_mono.ogg"), "no error");
}

// A request of 3 bytes on mono, with a 2-byte frame, must give exactly 2; on 4-byte stereo it may
// give 0. The 64 extra bytes set to 0xAB catch any write past count.
TEST_F(SoundStreamTest, OggReadsWholeFramesAndNeverWritesPastTheCount) {
  for (const char* file : {"tone_mono.ogg", "tone_stereo.ogg", "tone_3ch.ogg"}) {
    SCOPED_TRACE(file);
    auto stream = CreateSoundStream(file);
    const size_t frame = static_cast<size_t>(stream->BytesPerFrame());
    for (size_t asked : {size_t{1}, size_t{3}, size_t{4099}, size_t{10001}}) {
      std::vector<uint8_t> buffer(asked + 64, 0xAB);
      size_t count = stream->Read(buffer.data(), asked);
      EXPECT_EQ(count % frame, 0u);
      EXPECT_LE(count, asked);
      if (asked >= frame) {
        EXPECT_GT(count, 0u);
      }
      for (size_t i = count; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xAB) << i;
    }
  }
}

// The file still decodes as Ogg, matching tone_mono.ogg's format and frame count, despite the
// ".wav" inside its name. path keeps the name as it was given.
TEST_F(SoundStreamTest, TheFirstMatchingExtensionChoosesTheDecoder) {
  test::WriteFile(temp_ / "music.wav.ogg", test::ReadFile(test::SoundFixture("tone_mono.ogg")));
  auto stream = CreateSoundStream("music.wav.ogg");
  EXPECT_EQ(stream->format, 0x1101u);
  EXPECT_EQ(stream->frames, 8820);
  EXPECT_EQ(stream->path, "music.wav.ogg");
}

}  // namespace
}  // namespace quib
