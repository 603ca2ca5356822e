// The Windows tests' entry point. "--crash-child DIRECTORY" makes this process the one that
// crashes for the crash handler test (see crash_handler_win32_test.cpp).
#include <gtest/gtest.h>

#include <cstring>

int RunCrashChild(const char* directory);

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--crash-child") == 0) return RunCrashChild(argv[2]);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
