/*
 * Builds the archive with libzip. It puts the directory and file entries into one sorted map, adds
 * them in that order, and writes everything at zip_close. Any libzip failure abandons the archive
 * and throws ToolError.
 */
#include "zip_writer.h"

#include <zip.h>

#include <map>

#include "file_io.h"
#include "tool_error.h"

namespace quib {
namespace {

// Reads libzip's message before zip_discard frees the archive and drops its pending changes.
[[noreturn]] void Fail(zip_t* archive, const std::filesystem::path& output,
                       const std::string& what) {
  std::string message = "can't write " + Quoted(output) + " (" + what + "): " +
                        zip_strerror(archive);
  zip_discard(archive);
  throw ToolError(message);
}

}  // namespace

ZipSummary WriteZip(const std::vector<SourceFile>& files, const std::string& password,
                    const std::filesystem::path& output) {
  int code = 0;
  zip_t* archive = zip_open(Utf8Path(output).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!archive) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string message = "can't create " + Quoted(output) + ": " + zip_error_strerror(&error);
    zip_error_fini(&error);
    throw ToolError(message);
  }

  // Directory entries go right before their contents: "gfx/" sorts before "gfx/a.png".
  std::map<std::string, const SourceFile*> entries;
  // Directory names end in "/" and file names never do, so file entries never overwrite directory
  // entries in the map.
  for (const std::string& directory : ParentDirectories(files)) entries[directory] = nullptr;
  for (const SourceFile& file : files) entries[file.name] = &file;

  ZipSummary summary;
  for (const auto& [name, file] : entries) {
    if (!file) {
      if (zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8) < 0) Fail(archive, output, name);
      ++summary.directories;
      continue;
    }
    // The file is read when the archive is written, at zip_close.
    zip_source_t* source = zip_source_file(archive, Utf8Path(file->path).c_str(), 0, -1);
    if (!source) Fail(archive, output, file->path.string());
    zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      // zip_file_add failed without taking the source, so it is freed here.
      zip_source_free(source);
      Fail(archive, output, name);
    }
    auto entry = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(archive, entry, ZIP_CM_DEFLATE, 9) != 0 ||
        zip_file_set_encryption(archive, entry, ZIP_EM_TRAD_PKWARE, password.c_str()) != 0) {
      Fail(archive, output, name);
    }
    ++summary.files;
  }
  // zip_close reads, compresses and encrypts each file. If it fails, the archive handle stays
  // valid, so Fail can still read the error and discard it.
  if (zip_close(archive) != 0) Fail(archive, output, "writing the archive");
  return summary;
}

}  // namespace quib
