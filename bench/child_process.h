// A benchmark's child: this same program started again in a mode of its own, on Qt's
// offscreen platform, saying what it measured on its stdout one line at a time.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <vector>

namespace bench {

// Nanoseconds on the steady clock, comparable between the parent and its children.
long long NowNs();

class TChild {
 public:
  TChild(const char* mode, const std::vector<std::string>& extraEnvironment,
         const std::vector<std::string>& arguments = {});
  TChild(const TChild&) = delete;
  TChild& operator=(const TChild&) = delete;
  // Waits for the child to end.
  ~TChild();

  long long Started() const { return started_; }

  // The next line the child says, split into words; the first word must be `expected`.
  std::vector<std::string> Expect(const char* expected);

 private:
  pid_t pid_ = -1;
  long long started_ = 0;
  FILE* out_ = nullptr;
};

}  // namespace bench
