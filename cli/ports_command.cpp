// vornic ports: the ports the configuration dialog lists, in its order.
#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

#include "com/bstr.h"
#include "com/text.h"
#include "command_runner.h"
#include "commands.h"
#include "control_session.h"
#include "device_map_listing.h"
#include "exit_status.h"
#include "json_text.h"
#include "safearray_texts.h"
#include "usage_error.h"

namespace cli {

namespace {

// The part of the list a port is in: a mapped COMn name, a stable name of /dev/serial/by-id,
// or another serial port.
const char* KindOf(const std::string& device) {
  // The prefix is tested first, so COM3 is "mapped"; /dev/serial/by-id/usb-x is "stable", and
  // /dev/ttyUSB0 falls through to "port".
  if (device.starts_with("COM")) {
    return "mapped";
  }
  return device.find("/serial/by-id/") != std::string::npos ? "stable" : "port";
}

// Reads `labels` at each position of `devices`, so it must hold at least as many entries; RunPorts
// brings both to the same length before it calls this.
std::string AsJson(const std::vector<std::string>& devices,
                   const std::vector<std::string>& labels) {
  std::string out = "[";
  for (std::size_t i = 0; i < devices.size(); ++i) {
    // The separator goes before an entry, a newline for the first and a comma with a newline for
    // the later ones, so no comma trails the last. The kind is put in without escaping because
    // KindOf returns one of three fixed words.
    out += std::string(i == 0 ? "\n" : ",\n") + "  {\"device\": " + JsonString(devices[i]) +
           ", \"kind\": \"" + KindOf(devices[i]) + "\", \"label\": " + JsonString(labels[i]) + "}";
  }
  // An empty list closes on the same line as "[]"; otherwise the bracket gets a line of its own.
  return out + (devices.empty() ? "]\n" : "\n]\n");
}

}  // namespace

int RunPorts(int argc, char** argv) {
  bool json = false;
  std::string root;
  const std::vector<TOption> rows = {
      {"json", TOption::kNone, nullptr, "one JSON array of {device, kind, label}",
       [&](const char*) { json = true; }},
      {"root", TOption::kRequired, "DIR", "the system whose /dev and /sys are under DIR",
       [&](const char* value) {
         std::error_code ec;
         // With the error_code overload, a path that cannot be examined gives false instead of
         // throwing filesystem_error, so it too ends as a usage error.
         if (!std::filesystem::is_directory(value, ec)) {
           throw TUsageError(std::string("--root: '") + value + "' is not a folder");
         }
         root = value;
       }},
  };
  const TCommandSyntax syntax{
      "ports", "", 0, 0,
      "Lists the serial ports as the configuration dialog does: the mapped COMn names with\n"
      "their targets, the stable names of /dev/serial/by-id with their adapters, then the\n"
      "other serial ports. Each line is DEVICE, a tab, and what the dialog shows.\n"
      "A bad line of the devices file shows as its name, \"not usable\"; a line whose name\n"
      "cannot be told, and a devices file that cannot be read, are told on stderr."};
  return RunCommand(syntax, rows, argc, argv, [&](const std::vector<std::string>&) {
    TControlSession session;
    Variant devices;
    Variant labels;
    // Without --root this is the empty string.
    const BString rootText(NarrowToWide(root));
    session.Check(
        session.Headless()->ListPorts(rootText.Get(), devices.Receive(), labels.Receive()));
    const std::vector<std::string> paths = TextsOf(*devices.Get());
    std::vector<std::string> texts = TextsOf(*labels.Get());
    // TextsOf skips an element it cannot fetch, so there could be fewer labels than paths; padding
    // with empty strings keeps texts[i] valid for every path.
    texts.resize(paths.size());
    // The list shows a bad line as its name, "not usable"; the others are told here.
    for (const TMapProblem& p : ListDeviceMap(session, {}).problems) {
      if (std::find(paths.begin(), paths.end(), p.name) == paths.end()) {
        Complain("ports", p.text);
      }
    }
    if (json) {
      WriteOut(AsJson(paths, texts));
    } else {
      for (std::size_t i = 0; i < paths.size(); ++i) {
        WriteOut(paths[i] + "\t" + texts[i] + "\n");
      }
    }
    return kExitOk;
  });
}

}  // namespace cli
