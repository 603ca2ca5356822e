/*
 * Holds quib-pack's file-handling parts that need no system calls: path text in UTF-8 for messages
 * and libzip, and sequential and whole-file writing built on AtomicOutput.
 */
#include "file_io.h"

namespace quib {

std::string Utf8Path(const std::filesystem::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::string Quoted(const std::filesystem::path& path) { return "\"" + Utf8Path(path) + "\""; }

// Appends at the current end, since size_ holds the highest end offset written so far.
void AtomicOutput::write(const void* data, size_t size) { writeAt(size_, data, size); }

void WriteWholeFile(const std::filesystem::path& path, const uint8_t* data, size_t size) {
  AtomicOutput output(path);
  output.write(data, size);
  output.commit();
}

}  // namespace quib
