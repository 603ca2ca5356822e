// quib-pack: builds, lists and unpacks the engine's pack (.pck) and ZIP (.pak) archives, and
// scrambles single files, with the same build settings (ZIP password, scramble key) as the
// engine it is built with.
#include <cstdio>
#include <exception>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/engine_config.h"
#include "archive_reader.h"
#include "diag/log.h"
#include "file_io.h"
#include "pack_writer.h"
#include "quib/build_settings.h"
#include "safe_extract.h"
#include "scramble_selection.h"
#include "source_tree.h"
#include "storage/scramble.h"
#include "tool_error.h"
#include "zip_writer.h"

namespace quib {
namespace {

// This text goes to stdout with status 0 for help, and to stderr with status 2 for a missing
// command or any UsageError.
constexpr char kUsage[] =
    "Usage: quib-pack COMMAND [OPTIONS] ARGUMENTS\n"
    "\n"
    "Commands:\n"
    "  pack [--scramble PATTERN]... [--keep-scrambled PATTERN]... [--keep-case]\n"
    "       SOURCE_DIR OUTPUT.pck\n"
    "      Build a pack archive from every file under SOURCE_DIR. Names are the paths\n"
    "      relative to SOURCE_DIR with \"/\" separators, lower-cased unless --keep-case.\n"
    "      Files whose name matches a --scramble pattern (shell wildcards; \"*\" also\n"
    "      crosses \"/\", so '*.lua' picks every script) are stored scrambled.\n"
    "      The engine descrambles every entry that begins with the bytes 00 0F, so such\n"
    "      a file is refused unless --scramble picks it (it then reads back exactly) or\n"
    "      --keep-scrambled picks it (already scrambled on purpose: stored as it is).\n"
    "  zip [--keep-case] SOURCE_DIR OUTPUT.pak\n"
    "      Build a ZIP archive from every file under SOURCE_DIR, each file encrypted with\n"
    "      the engine's ZIP password, plus one entry per directory.\n"
    "  list ARCHIVE\n"
    "      Print size, flags and name of each entry of a .pck or .pak archive.\n"
    "  extract ARCHIVE TARGET_DIR\n"
    "      Write every entry under TARGET_DIR as the engine reads it (pack entries\n"
    "      descrambled, ZIP entries decrypted). Archives with absolute names or \"..\"\n"
    "      in a name are refused before anything is written, and so is an archive that\n"
    "      would have to write through a symbolic link already in TARGET_DIR. A new\n"
    "      TARGET_DIR appears only once everything is unpacked.\n"
    "  scramble INPUT OUTPUT\n"
    "      Write the scrambled form of one file.\n"
    "  unscramble INPUT OUTPUT\n"
    "      Write the content of one scrambled file.\n"
    "  help\n"
    "      Show this text.\n"
    "\n"
    "Exit status: 0 on success, 1 when the command failed, 2 for wrong usage.\n";

// A separate type so Run can tell wrong usage (status 2, usage text shown) from a failed command
// (status 1). It must be caught before ToolError, its base.
class UsageError : public ToolError {
 public:
  using ToolError::ToolError;
};

// Holds the positional arguments plus the options pack and zip accept. Commands that don't allow
// an option leave its field at its default.
struct Arguments {
  std::vector<std::string> positional;
  std::vector<std::string> scramble_patterns;
  std::vector<std::string> keep_scrambled_patterns;
  bool keep_case = false;
};

// Takes "--name PATTERN" or "--name=PATTERN" at args[i] into patterns.
bool TakePattern(const std::vector<std::string>& args, size_t& i, std::string_view option,
                 std::vector<std::string>& patterns) {
  const std::string& arg = args[i];
  if (arg == option) {
    // A bare option as the last argument has no pattern to take.
    if (i + 1 == args.size()) throw UsageError(std::string(option) + " needs a pattern");
    // i is advanced past the pattern, so the caller's loop does not read it again as an argument.
    patterns.push_back(args[++i]);
    return true;
  }
  // The check for "=" keeps a longer option that shares the prefix, such as --scramble-x, from
  // being taken as --scramble.
  if (arg.starts_with(option) && arg.size() > option.size() && arg[option.size()] == '=') {
    patterns.push_back(arg.substr(option.size() + 1));
    return true;
  }
  return false;
}

Arguments ParseArguments(const std::vector<std::string>& args, bool allow_scramble,
                         bool allow_keep_case, size_t positional_count) {
  Arguments parsed;
  bool options_done = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" and everything after "--" are positional, so a path starting with "-" can be
    // given as "-- -x".
    if (options_done || arg == "-" || !arg.starts_with("-")) {
      parsed.positional.push_back(arg);
    } else if (arg == "--") {
      options_done = true;
    } else if (allow_keep_case && arg == "--keep-case") {
      parsed.keep_case = true;
    } else if (!allow_scramble ||
               !(TakePattern(args, i, "--scramble", parsed.scramble_patterns) ||
                 TakePattern(args, i, "--keep-scrambled", parsed.keep_scrambled_patterns))) {
      // Reached for an option no branch knows, or for --scramble and --keep-scrambled on a command
      // that doesn't allow them. TakePattern consumes arguments only when it matches.
      throw UsageError("unknown option " + arg);
    }
  }
  // The count must be exact: "pack a b c" fails with "expected 2 arguments, got 3", and too few
  // fails the same way.
  if (parsed.positional.size() != positional_count) {
    throw UsageError("expected " + std::to_string(positional_count) + " arguments, got " +
                     std::to_string(parsed.positional.size()));
  }
  return parsed;
}

int Pack(const std::vector<std::string>& args) {
  Arguments parsed = ParseArguments(args, true, true, 2);
  std::filesystem::path output = parsed.positional[1];
  std::vector<SourceFile> files =
      CollectSourceFiles(parsed.positional[0], {parsed.keep_case, output});
  ScrambleSelection scramble(parsed.scramble_patterns);
  ScrambleSelection keep_scrambled(parsed.keep_scrambled_patterns);
  // The selections are asked for unused patterns only after WritePack, whose selects calls are
  // what they record matches from.
  PackSummary summary = WritePack(files, scramble, keep_scrambled, output);
  // An unmatched pattern is only a note on stderr; the exit status stays 0.
  for (const std::string& pattern : scramble.unusedPatterns()) {
    std::fprintf(stderr, "quib-pack: note: --scramble '%s' matched no file\n", pattern.c_str());
  }
  for (const std::string& pattern : keep_scrambled.unusedPatterns()) {
    std::fprintf(stderr, "quib-pack: note: --keep-scrambled '%s' matched no file\n",
                 pattern.c_str());
  }
  std::printf("%s: %zu files (%zu scrambled), %llu bytes\n", Utf8Path(output).c_str(), summary.files,
              summary.scrambled, static_cast<unsigned long long>(summary.bytes));
  return 0;
}

int Zip(const std::vector<std::string>& args) {
  Arguments parsed = ParseArguments(args, false, true, 2);
  std::filesystem::path output = parsed.positional[1];
  std::vector<SourceFile> files =
      CollectSourceFiles(parsed.positional[0], {parsed.keep_case, output});
  // The password is the build setting that List and Extract also read with, so a .pak built here
  // can be read back by them.
  ZipSummary summary = WriteZip(files, build_settings::kZipPassword, output);
  std::printf("%s: %zu files, %zu directories\n", Utf8Path(output).c_str(), summary.files,
              summary.directories);
  return 0;
}

int List(const std::vector<std::string>& args) {
  Arguments parsed = ParseArguments(args, false, false, 1);
  // The build's ZIP password is passed whatever the archive type, so .pak entries can be
  // decrypted.
  auto reader = OpenArchiveReader(parsed.positional[0], build_settings::kZipPassword);
  for (const ArchiveItem& item : reader->items()) {
    std::printf("%12llu  %-9s  %s\n", static_cast<unsigned long long>(item.size),
                item.note.c_str(), item.name.c_str());
  }
  return 0;
}

int Extract(const std::vector<std::string>& args) {
  Arguments parsed = ParseArguments(args, false, false, 2);
  auto reader = OpenArchiveReader(parsed.positional[0], build_settings::kZipPassword);
  // The item list is taken once and walked three times: for names, then for conflicts, then for
  // writing.
  std::vector<ArchiveItem> items = reader->items();
  // Every name is checked before ExtractTarget exists, so an unsafe name leaves nothing at all on
  // disk.
  for (const ArchiveItem& item : items) {
    std::string reason = UnsafeNameReason(item.name);
    if (!reason.empty()) {
      throw ToolError("refusing to unpack " + Quoted(parsed.positional[0]) + ": entry \"" +
                      item.name + "\" could land outside the target directory (" + reason +
                      "); nothing was written");
    }
  }
  // When the target is missing, this builds a hidden staging folder. A throw that skips commit
  // lets the destructor remove it.
  ExtractTarget target(parsed.positional[1]);
  // Every conflict is found before the first write, because writing into an existing folder
  // happens in place and can't be undone.
  for (const ArchiveItem& item : items) {
    std::string reason = target.conflict(item.name);
    if (!reason.empty()) {
      throw ToolError("refusing to unpack " + Quoted(parsed.positional[0]) + " into " +
                      Quoted(parsed.positional[1]) + ": entry \"" + item.name +
                      "\" can't be written (" + reason + "); nothing was written");
    }
  }
  for (const ArchiveItem& item : items) {
    // A directory entry has no content to load; write creates the folder from its name, which ends
    // in "/".
    if (item.directory) {
      target.write(item.name, nullptr, 0);
      continue;
    }
    FileBuffer content = reader->load(item);
    target.write(item.name, content.data.get(), content.size);
  }
  // Only after every entry has been written does a newly created target appear under its own name.
  target.commit();
  std::printf("%s: %zu entries unpacked\n", parsed.positional[1].c_str(), items.size());
  return 0;
}

int ScrambleFile(const std::vector<std::string>& args) {
  Arguments parsed = ParseArguments(args, false, false, 2);
  std::vector<uint8_t> content = ReadWholeFile(parsed.positional[0]);
  // The limit keeps the input's size plus two bytes within kLargestFile, the same bound WritePack
  // applies before it scrambles.
  if (content.size() > kLargestFile - 2) throw ToolError("the file is too large to scramble");
  FileBuffer scrambled = Scramble(content.data(), content.size());
  WriteWholeFile(parsed.positional[1], scrambled.data.get(), scrambled.size);
  return 0;
}

int UnscrambleFile(const std::vector<std::string>& args) {
  Arguments parsed = ParseArguments(args, false, false, 2);
  std::vector<uint8_t> content = ReadWholeFile(parsed.positional[0]);
  // An empty result means the input lacks the 00 0F marker, which is reported as a failed command
  // rather than wrong usage.
  std::optional<FileBuffer> plain = Descramble(content.data(), content.size());
  if (!plain) {
    throw ToolError(Quoted(parsed.positional[0]) +
                    " is not scrambled (it does not begin with the bytes 00 0F)");
  }
  WriteWholeFile(parsed.positional[1], plain->data.get(), plain->size);
  return 0;
}

int Run(int argc, char** argv) {
  // Running with no command at all is wrong usage: the text goes to stderr and the status is 2.
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string command = argv[1];
  // Everything after the command goes to it, because options are parsed per command.
  std::vector<std::string> args(argv + 2, argv + argc);
  // Help is checked before the command table, so help prints to stdout and exits with 0.
  if (command == "help" || command == "--help" || command == "-h") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  using Command = int (*)(const std::vector<std::string>&);
  const std::map<std::string, Command> commands = {
      {"pack", Pack},       {"zip", Zip},          {"list", List},
      {"extract", Extract}, {"scramble", ScrambleFile}, {"unscramble", UnscrambleFile}};
  auto it = commands.find(command);
  try {
    // The unknown-command throw sits inside the try so it reaches the UsageError handler.
    if (it == commands.end()) throw UsageError("unknown command \"" + command + "\"");
    return it->second(args);
  } catch (const UsageError& error) {
    std::fprintf(stderr, "quib-pack: %s\n\n%s", error.what(), kUsage);
    return 2;
  } catch (const ToolError& error) {
    std::fprintf(stderr, "quib-pack: %s\n", error.what());
    return 1;
  } catch (const ErrorException&) {
    // The engine's reader has already reported the error on stderr.
    return 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "quib-pack: %s\n", error.what());
    return 1;
  }
}

}  // namespace
}  // namespace quib

int main(int argc, char** argv) {
  // The readers' log lines (mounts, skipped entries, warnings) go to stderr; no log file.
  quib::g_config.create_log = true;
  return quib::Run(argc, argv);
}
