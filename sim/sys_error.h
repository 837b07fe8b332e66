// A failed system call: what was being done and the errno it left.
#pragma once

#include <cerrno>
#include <stdexcept>
#include <string>

class TSysError : public std::runtime_error {
 public:
  // Takes the current errno, so construct it right after the failing call.
  explicit TSysError(const std::string& doing) : TSysError(doing, errno) {}
  TSysError(const std::string& doing, int error);

  int Error() const { return error_; }

 private:
  int error_;
};
