#include "child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "posix/fd.h"

extern char** environ;

namespace bench {

namespace {

// A runtime folder of the run's own for the children, whose Qt would otherwise complain
// on every start that there is none.
const std::string& RuntimeDir() {
  static const std::string dir = [] {
    char name[] = "/tmp/vornic-bench-XXXXXX";
    const char* made = ::mkdtemp(name);
    if (made == nullptr) {
      throw std::runtime_error("mkdtemp failed");
    }
    std::atexit([] { ::rmdir(RuntimeDir().c_str()); });
    return std::string(made);
  }();
  return dir;
}

std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> env = extra;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0 &&
        std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) != 0) {
      env.emplace_back(*e);
    }
  }
  env.emplace_back("QT_QPA_PLATFORM=offscreen");
  env.emplace_back("XDG_RUNTIME_DIR=" + RuntimeDir());
  return env;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) {
    pointers.push_back(s.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

long long NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

TChild::TChild(const char* mode, const std::vector<std::string>& extraEnvironment,
               const std::vector<std::string>& arguments) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  TFd readEnd(pipeFds[0]);
  TFd writeEnd(pipeFds[1]);
  std::vector<std::string> env = ChildEnvironment(extraEnvironment);
  std::vector<std::string> args{"/proc/self/exe", mode};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv = Pointers(args);
  std::vector<char*> envp = Pointers(env);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, writeEnd.Get(), STDOUT_FILENO);
  started_ = NowNs();
  const int err = posix_spawn(&pid_, "/proc/self/exe", &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) {
    throw std::runtime_error(std::string("posix_spawn: ") + std::strerror(err));
  }
  writeEnd.Reset();
  out_ = ::fdopen(readEnd.Release(), "r");
}

TChild::~TChild() {
  if (out_ != nullptr) {
    std::fclose(out_);
  }
  int status = 0;
  ::waitpid(pid_, &status, 0);
}

std::vector<std::string> TChild::Expect(const char* expected) {
  char line[512];
  if (std::fgets(line, sizeof line, out_) == nullptr) {
    throw std::runtime_error(std::string("the child ended before \"") + expected + "\"");
  }
  std::istringstream words(line);
  std::vector<std::string> said;
  for (std::string w; words >> w;) {
    said.push_back(w);
  }
  if (said.empty() || said[0] != expected) {
    throw std::runtime_error(std::string("the child said: ") + line);
  }
  return said;
}

}  // namespace bench
