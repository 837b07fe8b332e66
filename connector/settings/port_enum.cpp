#include "settings/port_enum.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <system_error>
#include <utility>

#include "settings/remote_url.h"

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

// The driver of a tty's hardware. Newer kernels put serial-core's own port and controller
// devices (bus serial-base) between the tty and the UART's driver, so those are passed.
std::string DriverOf(const std::string& ttyDir) {
  std::error_code ec;
  fs::path dir = fs::canonical(ttyDir + "/device", ec);
  for (int up = 0; !ec && up < 4 && dir.has_parent_path(); ++up, dir = dir.parent_path()) {
    fs::path driver = fs::read_symlink(dir / "driver", ec);
    if (ec) {
      return {};
    }
    if (driver.string().find("/serial-base/") == std::string::npos) {
      return driver.filename().string();
    }
  }
  return {};
}

// The UART as serial-core reports its type (the kernel's PORT_* numbers), for the kinds a
// PC has; empty for others.
std::string UartOf(const std::string& ttyDir) {
  static const std::pair<const char*, const char*> kTypes[] = {
      {"1", "8250"},    {"2", "16450"}, {"3", "16550"},   {"4", "16550A"}, {"6", "16650"},
      {"7", "16650V2"}, {"8", "16750"}, {"10", "16C950"}, {"11", "16654"}, {"12", "16850"},
  };
  const std::string type = Exists(ttyDir + "/type") ? FirstLine(ttyDir + "/type") : "";
  for (const auto& [number, name] : kTypes) {
    if (type == number) {
      return std::string(name) + " UART";
    }
  }
  return {};
}

// The USB device a tty belongs to, as its maker, product and serial number: found by going
// up from the tty's device (a USB interface, or a port of one) to the folder with idVendor.
std::string AdapterOf(const std::string& ttyDir) {
  std::error_code ec;
  fs::path dir = fs::canonical(ttyDir + "/device", ec);
  for (int up = 0; !ec && up < 4 && dir.has_parent_path(); ++up, dir = dir.parent_path()) {
    const std::string d = dir.string();
    if (!Exists(d + "/idVendor")) {
      continue;
    }
    const std::string maker = FirstLine(d + "/manufacturer");
    std::string product = FirstLine(d + "/product");
    const std::string serial = FirstLine(d + "/serial");
    std::string text = product.rfind(maker, 0) == 0 ? product
                       : product.empty()            ? maker
                       : maker.empty()              ? product
                                                    : maker + " " + product;
    if (text.empty()) {
      text = "USB device " + FirstLine(d + "/idVendor") + ":" + FirstLine(d + "/idProduct");
    }
    return serial.empty() ? text : text + ", serial " + serial;
  }
  return {};
}

std::string InParentheses(const std::string& text) {
  return text.empty() ? std::string() : " (" + text + ")";
}

// What a mapped name leads to, for its label.
std::string AboutTarget(const std::string& target, const TPortRoots& roots) {
  if (IsRemoteUrl(target)) {
    return "a port on another machine";
  }
  std::error_code ec;
  const fs::path real = fs::canonical(target, ec);
  return ec ? "not present" : AdapterOf(roots.sysClassTty + "/" + real.filename().string());
}

// The mapped names and the names whose mapping is bad, in number order.
void AddMapped(const std::vector<TDeviceMapping>& mapped,
               const std::vector<TDeviceMapProblem>& problems, const TPortRoots& roots,
               std::vector<TPortInfo>* ports) {
  std::map<int, TPortInfo> byNumber;
  for (const TDeviceMapping& m : mapped) {
    byNumber.try_emplace(ComNumber(m.comName),
                         TPortInfo{m.comName, m.comName + " = " + m.target +
                                                  InParentheses(AboutTarget(m.target, roots))});
  }
  for (const TDeviceMapProblem& p : problems) {
    if (const int n = ComNumber(p.comName); n != 0) {
      byNumber.try_emplace(n, TPortInfo{p.comName, p.comName + ": not usable" +
                                                       InParentheses(DeviceMapProblemText(p))});
    }
  }
  for (auto& [number, port] : byNumber) {
    ports->push_back(std::move(port));
  }
}

// The stable names; the ttys they stand for go into `covered`.
void AddStable(const TPortRoots& roots, std::vector<TPortInfo>* ports,
               std::set<std::string>* covered) {
  for (const std::string& name : SortedNames(roots.byId)) {
    std::string path = roots.byId + "/" + name;
    std::error_code ec;
    fs::path target = fs::canonical(path, ec);
    if (ec) {
      continue;  // a dangling link: the adapter just went away
    }
    const std::string tty = target.filename().string();
    covered->insert(tty);
    const std::string adapter = AdapterOf(roots.sysClassTty + "/" + tty);
    ports->push_back({path, (adapter.empty() ? name : adapter) + " (" + tty + ")"});
  }
}

// A tty with real hardware behind it and a node in /dev, which no stable name covers.
bool IsRealTty(const TPortRoots& roots, const std::string& name,
               const std::set<std::string>& covered) {
  const std::string dir = roots.sysClassTty + "/" + name;
  if (covered.count(name) != 0 || !LinkExists(dir + "/device")) {
    return false;  // virtual consoles, pty masters and the like have no device
  }
  // serial-core reports the UART type; 0 is a slot where no UART answered.
  if (Exists(dir + "/type") && FirstLine(dir + "/type") == "0") {
    return false;
  }
  return Exists(roots.dev + "/" + name);
}

void AddRealTtys(const TPortRoots& roots, const std::set<std::string>& covered,
                 std::vector<TPortInfo>* ports) {
  for (const std::string& name : SortedNames(roots.sysClassTty)) {
    if (!IsRealTty(roots, name, covered)) {
      continue;
    }
    const std::string dir = roots.sysClassTty + "/" + name;
    std::string about = AdapterOf(dir);
    if (about.empty()) {
      about = UartOf(dir);
    }
    if (about.empty()) {
      about = DriverOf(dir);
    }
    const std::string node = roots.dev + "/" + name;
    ports->push_back({node, node + InParentheses(about)});
  }
}

}  // namespace

std::vector<TPortInfo> EnumeratePorts(const TPortRoots& roots,
                                      const std::vector<TDeviceMapping>& mapped,
                                      const std::vector<TDeviceMapProblem>& problems) {
  std::vector<TPortInfo> ports;
  std::set<std::string> covered;  // tty names that a stable name already stands for
  AddMapped(mapped, problems, roots, &ports);
  AddStable(roots, &ports, &covered);
  AddRealTtys(roots, covered, &ports);
  return ports;
}

}  // namespace connector
