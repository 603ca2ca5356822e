/*
 * Checks Windows crash handling in two ways: argument quoting is round-tripped through
 * CommandLineToArgvW, and an end-to-end run relaunches this test executable with --crash-child so
 * that the child installs the crash handler and writes through a null pointer. The parent then
 * checks the child's exit code, the minidump header and the arguments the reporter received.
 * CrashDirectory gives the run a folder per process and deletes its files afterwards. The reporter
 * copied in as faultpost.exe writes reporter_args after the child has died, so the parent polls
 * for that file.
 */
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/win32_text.h"
#include "diag/crash_handler.h"

namespace quib {
namespace {

// Its quotes and spaces would split the argument or lose characters unless the handler quotes it;
// the test expects it whole, as the first line of reporter_args.
const char kProductCode[] = "game \"x\" LOCAL";  // must reach the reporter as one argument

// CommandLineToArgvW returns one block freed with LocalFree, so the strings are copied into the
// vector before it is released.
std::vector<std::wstring> SplitLikeTheRuntime(const std::wstring& command_line) {
  int count = 0;
  wchar_t** parts = CommandLineToArgvW(command_line.c_str(), &count);
  std::vector<std::wstring> result(parts, parts + count);
  LocalFree(parts);
  return result;
}

// The cases include an empty argument, which must still count as one, embedded quotes, and
// trailing backslashes, which must not escape the closing quote.
TEST(QuoteWindowsArgument, EveryArgumentComesBackUnchanged) {
  const std::wstring cases[] = {
      L"plain", L"with space", L"", L"quote\"inside", L"trailing\\", L"C:\\dir with space\\",
      L"back\\\\\"slashes", L"\\\\server\\share", L"tab\there", L"LOCAL",
  };
  for (const std::wstring& argument : cases) {
    // The program name is parsed by other rules: a plain first word stands before.
    std::vector<std::wstring> parsed = SplitLikeTheRuntime(L"program " + QuoteWindowsArgument(argument) + L" next");
    // ASSERT stops this case on a wrong count, so parsed[1] and parsed[2] are never read out of
    // range.
    ASSERT_EQ(parsed.size(), 3u) << NarrowToUtf8(argument);
    EXPECT_EQ(parsed[1], argument);
    EXPECT_EQ(parsed[2], L"next");
  }
}

std::wstring ThisProgram() {
  std::wstring path(MAX_PATH * 4, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return path;
}

std::string ReadFile(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The folder is named by process id so parallel test processes don't collide; the destructor
// deletes the four files a run can leave first, because RemoveDirectoryW removes only an empty
// folder.
class CrashDirectory {
 public:
  CrashDirectory() {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    path_ = std::wstring(base) + L"quib-crash-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(path_.c_str(), nullptr);
  }
  ~CrashDirectory() {
    for (const wchar_t* name : {L"crash.dmp", L"faultpost.exe", L"reporter_args", L"log.txt"}) {
      DeleteFileW(file(name).c_str());
    }
    RemoveDirectoryW(path_.c_str());
  }
  std::wstring file(const wchar_t* name) const { return path_ + L"\\" + name; }
  const std::wstring& path() const { return path_; }

 private:
  std::wstring path_;
};

TEST(CrashHandlerWin32, AccessViolationLeavesMinidumpAndStartsReporter) {
  CrashDirectory directory;
  std::wstring program = ThisProgram();
  // The copy sits in the crash folder as faultpost.exe, so the reporter finds that folder from its
  // own path and writes reporter_args there.
  std::wstring standin = program.substr(0, program.find_last_of(L"\\/") + 1) + L"faultpost_standin.exe";
  ASSERT_TRUE(CopyFileW(standin.c_str(), directory.file(L"faultpost.exe").c_str(), FALSE));

  // main treats exactly three arguments starting with --crash-child as the crashing child; quoting
  // keeps paths with spaces as one argument.
  std::wstring command_line = QuoteWindowsArgument(program) + L" --crash-child " + QuoteWindowsArgument(directory.path());
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION child = {};
  // CreateProcessW may write into the command-line buffer, so it gets the local string's mutable
  // data().
  ASSERT_TRUE(CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &child));
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD exit_code = 0;
  GetExitCodeProcess(child.hProcess, &exit_code);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  // A process ended by an unhandled exception exits with the exception code, so this shows the
  // child died by the null write rather than returning.
  EXPECT_EQ(exit_code, static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));

  std::string dump = ReadFile(directory.file(L"crash.dmp"));
  // Minidump files begin with the signature MDMP.
  ASSERT_GE(dump.size(), 4u);
  EXPECT_EQ(dump.substr(0, 4), "MDMP");

  // The reporter runs on after the crashed process: wait until it has written its file.
  std::wstring arguments_file = directory.file(L"reporter_args");
  // Up to 1200 polls of 50 ms, about a minute; the reporter renames a finished .part file into
  // place, so once the file exists it is complete.
  for (int i = 0; i < 1200 && GetFileAttributesW(arguments_file.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(50);
  // One line per argument in the order the reporter received them: product code, log path, dump
  // path, matching the child's settings.
  std::string expected = std::string(kProductCode) + "\n" + NarrowToUtf8(directory.file(L"log.txt")) + "\n" +
                         NarrowToUtf8(directory.file(L"crash.dmp")) + "\n";
  EXPECT_EQ(ReadFile(arguments_file), expected);
}

}  // namespace
}  // namespace quib

// The crashing side: the handler is installed as the engine installs it, then a null write.
int RunCrashChild(const char* directory) {
  std::string base = directory;
  quib::CrashSettings settings;
  settings.create_log = true;
  settings.send_errors = true;
  settings.product_code = quib::kProductCode;
  settings.log_path = base + "\\log.txt";
  settings.dump_path = base + "\\crash.dmp";
  quib::InstallCrashHandler(base + "\\faultpost.exe");
  quib::SetCrashSettings(settings);
  volatile int* volatile nothing = nullptr;  // volatile both ways: a real store at run time
  *nothing = 1;
  // Reached only if the store does not fault; the parent then sees exit code 0 and the test fails.
  return 0;
}
