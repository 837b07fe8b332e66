/*
 * Makes, moves and removes one symbolic link, with target_ recording what was last put in place.
 * The constructor checks what stands at the path and then goes through Retarget, as later moves
 * do. The destructor reads the link back and compares it with target_ before it unlinks.
 */
#include "symlink.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <vector>

#include "sys_error.h"

namespace {

std::string ReadLink(const std::string& path) {
  std::vector<char> buffer(256);
  while (true) {
    ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) {
      return {};
    }
    // readlink() cuts a long target without an error, so only a result shorter than the buffer is
    // known to be whole.
    if (static_cast<size_t>(n) < buffer.size()) {
      return std::string(buffer.data(), static_cast<size_t>(n));
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

TSymlink::TSymlink(std::string path, const std::string& target) : path_(std::move(path)) {
  struct stat st;
  if (::lstat(path_.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) {
      throw std::runtime_error(path_ + " exists and is not a symbolic link; not replacing it");
    }
  } else if (errno != ENOENT) {
    throw TSysError("looking at " + path_);
  }
  Retarget(target);
}

TSymlink::~TSymlink() {
  if (!target_.empty() && ReadLink(path_) == target_) {
    ::unlink(path_.c_str());
  }
}

void TSymlink::Retarget(const std::string& target) {
  // A new link beside the old one, renamed over it: rename() replaces atomically.
  std::string temporary = path_ + ".new-" + std::to_string(::getpid());
  ::unlink(temporary.c_str());
  if (::symlink(target.c_str(), temporary.c_str()) != 0) {
    throw TSysError("making the link " + temporary);
  }
  if (::rename(temporary.c_str(), path_.c_str()) != 0) {
    // Built before the unlink below, which may change errno.
    TSysError error("making the link " + path_);
    ::unlink(temporary.c_str());
    throw error;
  }
  // Set only after the rename, so a failed move leaves the old target on record for the
  // destructor.
  target_ = target;
}
