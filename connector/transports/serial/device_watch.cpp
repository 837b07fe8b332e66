#include "transports/serial/device_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace connector {

namespace {

namespace fs = std::filesystem;

// The folder itself if it exists, else the nearest one above it that does.
std::string Existing(fs::path folder) {
  std::error_code ec;
  while (!folder.empty() && folder != folder.root_path() && !fs::is_directory(folder, ec)) {
    folder = folder.parent_path();
  }
  return folder.empty() ? "/" : folder.string();
}

}  // namespace

std::vector<std::string> FoldersOf(const std::string& path) {
  fs::path p(path);
  std::vector<std::string> folders{Existing(p.parent_path())};
  std::error_code ec;
  fs::path target = fs::read_symlink(p, ec);
  if (!ec) {
    if (target.is_relative()) {
      target = p.parent_path() / target;
    }
    folders.push_back(Existing(target.lexically_normal().parent_path()));
  }
  return folders;
}

bool TDeviceWatch::Watch(const std::vector<std::string>& paths) {
  std::vector<std::string> folders;
  for (const std::string& path : paths) {
    for (std::string& folder : FoldersOf(path)) {
      if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
        folders.push_back(std::move(folder));
      }
    }
  }
  if (fd_.Valid() && folders == folders_) {
    return false;
  }
  folders_ = folders;
  fd_.Reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!fd_.Valid()) {
    return true;
  }
  for (const std::string& folder : folders_) {
    // A folder that cannot be watched is left to the fallback timer.
    (void)::inotify_add_watch(fd_.Get(), folder.c_str(),
                              IN_CREATE | IN_MOVED_TO | IN_ATTRIB | IN_ONLYDIR);
  }
  return true;
}

void TDeviceWatch::Drain() {
  if (!fd_.Valid()) {
    return;
  }
  alignas(inotify_event) char events[4096];
  while (::read(fd_.Get(), events, sizeof events) > 0) {
  }
}

}  // namespace connector
