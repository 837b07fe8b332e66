#include "port_enum.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>

namespace connector {

namespace fs = std::filesystem;

namespace {

// "ttyS10" after "ttyS2": digit runs compare by value.
bool NaturalLess(const std::string& a, const std::string& b) {
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (std::isdigit(static_cast<unsigned char>(a[i])) &&
        std::isdigit(static_cast<unsigned char>(b[j]))) {
      size_t ei = i;
      size_t ej = j;
      while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) {
        ++ei;
      }
      while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) {
        ++ej;
      }
      std::string na = a.substr(i, ei - i);
      std::string nb = b.substr(j, ej - j);
      na.erase(0, std::min(na.find_first_not_of('0'), na.size() - 1));
      nb.erase(0, std::min(nb.find_first_not_of('0'), nb.size() - 1));
      if (na.size() != nb.size()) {
        return na.size() < nb.size();
      }
      if (na != nb) {
        return na < nb;
      }
      i = ei;
      j = ej;
      continue;
    }
    if (a[i] != b[j]) {
      return a[i] < b[j];
    }
    ++i;
    ++j;
  }
  return a.size() - i < b.size() - j;
}

std::vector<std::string> SortedNames(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end(), NaturalLess);
  return names;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool LinkExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

std::string FirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) {
    line.pop_back();
  }
  return line;
}

std::string DriverOf(const std::string& ttyDir) {
  std::error_code ec;
  fs::path target = fs::read_symlink(ttyDir + "/device/driver", ec);
  return ec ? std::string() : target.filename().string();
}

}  // namespace

std::vector<TPortInfo> EnumeratePorts(const TPortRoots& roots) {
  std::vector<TPortInfo> ports;
  std::set<std::string> covered;  // tty names that a stable name already stands for

  for (const std::string& name : SortedNames(roots.byId)) {
    std::string path = roots.byId + "/" + name;
    std::error_code ec;
    fs::path target = fs::canonical(path, ec);
    if (ec) {
      continue;  // a dangling link: the adapter just went away
    }
    covered.insert(target.filename().string());
    ports.push_back({path, target.string()});
  }

  for (const std::string& name : SortedNames(roots.sysClassTty)) {
    std::string dir = roots.sysClassTty + "/" + name;
    if (covered.count(name) != 0 || !LinkExists(dir + "/device")) {
      continue;  // virtual consoles, pty masters and the like have no device
    }
    // serial-core reports the UART type; 0 is a slot where no UART answered.
    if (Exists(dir + "/type") && FirstLine(dir + "/type") == "0") {
      continue;
    }
    std::string node = roots.dev + "/" + name;
    if (!Exists(node)) {
      continue;
    }
    ports.push_back({node, DriverOf(dir)});
  }
  return ports;
}

}  // namespace connector
