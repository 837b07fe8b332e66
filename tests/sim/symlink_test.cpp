/*
 * Checks TSymlink against a real temporary folder: the link appears on construction, can be
 * retargeted and goes away with the object. Inner braces in the tests end the object's life before
 * the folder is looked at. Further cases start from a stale link, a link somebody else has put in
 * place, a plain file and a missing folder.
 */
#include "symlink.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <memory>
#include <string>

namespace {

class SymlinkTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vornic-sim-link-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    path_ = dir_ + "/COM1";
  }
  void TearDown() override {
    ::unlink(path_.c_str());
    ::rmdir(dir_.c_str());
  }

  std::string Target() const {
    char buffer[PATH_MAX];
    ssize_t n = ::readlink(path_.c_str(), buffer, sizeof buffer);
    return n < 0 ? std::string() : std::string(buffer, static_cast<size_t>(n));
  }
  bool Exists() const {
    struct stat st;
    // Does not follow the link, which matters here because the targets are made-up names that need
    // not exist.
    return ::lstat(path_.c_str(), &st) == 0;
  }

  std::string dir_;
  std::string path_;
};

TEST_F(SymlinkTest, MadeRetargetedAndRemoved) {
  {
    TSymlink link(path_, "/dev/pts/998");
    EXPECT_EQ(Target(), "/dev/pts/998");
    link.Retarget("/dev/pts/999");
    EXPECT_EQ(Target(), "/dev/pts/999");
  }
  EXPECT_FALSE(Exists());
}

TEST_F(SymlinkTest, ReplacesAStaleLink) {
  ASSERT_EQ(::symlink("/dev/pts/old", path_.c_str()), 0);
  {
    TSymlink link(path_, "/dev/pts/new");
    EXPECT_EQ(Target(), "/dev/pts/new");
  }
  EXPECT_FALSE(Exists());
}

TEST_F(SymlinkTest, LeavesALinkSomeoneElseMadeSince) {
  {
    TSymlink link(path_, "/dev/pts/mine");
    // Swaps the link while the object is alive; its destructor must then leave the new one alone.
    ASSERT_EQ(::unlink(path_.c_str()), 0);
    ASSERT_EQ(::symlink("/dev/pts/theirs", path_.c_str()), 0);
  }
  EXPECT_EQ(Target(), "/dev/pts/theirs");
}

TEST_F(SymlinkTest, RefusesToReplaceAFile) {
  std::ofstream(path_) << "keep me";
  EXPECT_THROW(TSymlink(path_, "/dev/pts/1"), std::runtime_error);
  std::ifstream file(path_);
  std::string text;
  std::getline(file, text);
  EXPECT_EQ(text, "keep me");
}

TEST_F(SymlinkTest, FailsClearlyInAMissingFolder) {
  try {
    TSymlink link(dir_ + "/missing/COM1", "/dev/pts/1");
    FAIL() << "made a link in a missing folder";
  } catch (const std::runtime_error& e) {
    // The message has to name the path, so that a user can tell which link failed.
    EXPECT_NE(std::string(e.what()).find("missing/COM1"), std::string::npos) << e.what();
  }
}

}  // namespace
