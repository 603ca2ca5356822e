/*
 * Checks where per-user data goes under the XDG_DATA_HOME and HOME variables, and that created
 * user folders are private. Also checks that the single-instance lock refuses a second holder and
 * keeps its file name inside its folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "platform/instance_lock.h"
#include "platform/user_dirs.h"

namespace quib {
namespace {

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  // A null value unsets the variable. Any old value is saved so it can be restored.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  // Restores the saved value, or unsets the variable if it had none.
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
  const char* name_;
  std::optional<std::string> old_;
};

std::string TempFolder() {
  // mkdtemp replaces the XXXXXX in place, so pattern then holds the new folder's path. An empty
  // string means the call failed.
  char pattern[] = "/tmp/quib-platform-XXXXXX";
  return ::mkdtemp(pattern) ? pattern : "";
}

TEST(UserDataRootTest, FollowsTheDataHomeConvention) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* root;
  };
  // A trailing slash is dropped. With neither variable set, the root is empty.
  const Case cases[] = {
      {"/data/home", "/home/u", "/data/home"},
      {"/data/home/", "/home/u", "/data/home"},
      {nullptr, "/home/u", "/home/u/.local/share"},
      {"relative/path", "/home/u", "/home/u/.local/share"},  // only absolute paths count
      {"", "/home/u", "/home/u/.local/share"},
      {nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(UserDataRoot(), c.root) << (c.xdg ? c.xdg : "(unset)");
  }
}

TEST(UserDataRootTest, UserDirectoriesArePrivate) {
  std::string folder = TempFolder();
  ASSERT_TRUE(MakeUserDirectories(folder + "/a/b/c"));
  struct stat info {};
  ASSERT_EQ(::stat((folder + "/a/b").c_str(), &info), 0);
  // Intermediate folders are also created with mode 0700.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_TRUE(MakeUserDirectories(folder + "/a/b/c"));  // already there
  std::system(("rm -rf " + folder).c_str());
}

TEST(InstanceLockTest, SecondLockForTheSameProductIsRefused) {
  std::string folder = TempFolder();
  ScopedEnv runtime("XDG_RUNTIME_DIR", folder.c_str());
  InstanceLock first, second, other;
  ASSERT_TRUE(first.Acquire("My Game", ""));
  // The lock files are kept in the temporary folder set as XDG_RUNTIME_DIR.
  EXPECT_FALSE(second.Acquire("My Game", ""));
  EXPECT_TRUE(other.Acquire("Other Game", ""));
  first.Release();
  EXPECT_TRUE(second.Acquire("My Game", ""));
  std::system(("rm -rf " + folder).c_str());
}

TEST(InstanceLockTest, LockFileNameCannotLeaveItsFolder) {
  struct Case {
    const char* product;
    const char* file;
  };
  // Spaces, slashes and each byte of é become underscores, while dots stay. A name of .. or an
  // empty name gains a leading underscore.
  for (Case c : {Case{"Quib Engine", "Quib_Engine.lock"}, Case{"../../etc/x", ".._.._etc_x.lock"},
                 Case{"..", "_...lock"}, Case{"", "_.lock"}, Case{"Jeu é", "Jeu___.lock"}}) {
    EXPECT_EQ(InstanceLock::LockFileName(c.product), c.file) << c.product;
  }
}

}  // namespace
}  // namespace quib
