// Received data typed as keystrokes through XTest, against `xdotool type --delay 0` of the
// same text on the same virtual display (Xvfb) in the same run. Each run types 10,000
// characters into a fresh receiving program, which reads them through its input method,
// and lasts until that program has received the last one: the figure is what a receiving
// client actually got, not what was sent. The control types in bursts of 100 characters,
// as frames of its default size arrive. xdotool's own default waits 12 ms between keys;
// without that wait it is as fast as it goes.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <memory>
#include <string>

#include "figures.h"
#include "keystrokes/xtest_keyboard.h"
#include "support/x_display.h"

namespace {

using namespace bench;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kCharacters = 10000;
constexpr std::size_t kBurst = 100;

// Every printable ASCII character in turn, on every layout's keys.
std::string Text() {
  std::string text;
  for (std::size_t i = 0; i < kCharacters; ++i) {
    text += static_cast<char>(0x20 + i % 95);
  }
  return text;
}

// Seconds until the receiver has the whole text; throws when it got something else.
double Received(TKeystrokeReceiver& receiver, const std::string& text, Clock::time_point start,
                const char* who) {
  const std::string got = receiver.WaitFor(text.size(), std::chrono::seconds(120));
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (got != text) {
    throw std::runtime_error(std::string(who) + " typed " + std::to_string(got.size()) +
                             " bytes, not the " + std::to_string(text.size()) + " sent");
  }
  return seconds;
}

double ControlSeconds(const TXvfb& x, const std::string& text) {
  TKeystrokeReceiver receiver(x.DisplayEnv());
  std::string why;
  std::unique_ptr<connector::TXTestKeyboard> keyboard = connector::TXTestKeyboard::Open(&why);
  if (!keyboard) {
    throw std::runtime_error("no XTest keyboard: " + why);
  }
  const auto start = Clock::now();
  connector::TLeftOut leftOut;
  for (std::size_t i = 0; i < text.size(); i += kBurst) {
    if (!keyboard->Type(std::string_view(text).substr(i, kBurst), &leftOut)) {
      throw std::runtime_error("the XTest keyboard refused the keys");
    }
  }
  return Received(receiver, text, start, "the control");
}

double XdotoolSeconds(const TXvfb& x, const std::string& file, const std::string& text) {
  TKeystrokeReceiver receiver(x.DisplayEnv());
  const auto start = Clock::now();
  if (RunProgram({"xdotool", "type", "--delay", "0", "--file", file}, {x.DisplayEnv()}) != 0) {
    throw std::runtime_error("xdotool type failed");
  }
  return Received(receiver, text, start, "xdotool");
}

}  // namespace

int main() {
  TReport report;
  try {
    TXvfb x;
    x.SetLayout("us", "");
    ::setenv("DISPLAY", x.Display().c_str(), 1);
    const std::string text = Text();
    char file[] = "/tmp/vornic-keystroke-bench-XXXXXX";
    const int fd = ::mkstemp(file);
    if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
      throw std::runtime_error("cannot write the text to type");
    }
    ::close(fd);
    const TPairs pairs = Alternate(
        Repetitions(), [&] { return XdotoolSeconds(x, file, text); },
        [&] { return ControlSeconds(x, text); });
    ::unlink(file);
    const double control = kCharacters / Median(pairs.subject);
    const double xdotool = kCharacters / Median(pairs.baseline);
    char detail[160];
    std::snprintf(detail, sizeof detail,
                  "characters per second received: control %.0f, xdotool type --delay 0 %.0f",
                  control, xdotool);
    report.AtLeast("xtest_typing_vs_xdotool", MedianBaselineOverSubject(pairs), 1.0, detail);
  } catch (const std::exception& e) {
    report.Failed("xtest_typing_vs_xdotool", e.what());
  }
  return report.Finish();
}
