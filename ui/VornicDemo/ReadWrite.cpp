// The group " Synchron Read and Write ": each handler waits for the control and shows the
// outcome in a message box.
#include <cstdint>
#include <limits>

#include "VornicDemo/VornicDemo.h"
#include "vcl/sysutils.h"

namespace {

constexpr int kWriteTimeoutMs = 2000;

// Seconds as the control's milliseconds. A product beyond 32 bits would wrap into some other
// time-out, so it counts as invalid input, like a field that is not a number.
int SecondsToMs(int seconds) {
  const std::int64_t ms = static_cast<std::int64_t>(seconds) * 1000;
  if (ms < std::numeric_limits<int>::min() || ms > std::numeric_limits<int>::max()) {
    throw EConvertError("'" + IntToStr(seconds) + "' seconds is out of range");
  }
  return static_cast<int>(ms);
}

}  // namespace

void TForm1::btnReadClick(TObject* /*Sender*/) {
  try {
    const int count = StrToInt(eBytes->Text());
    const int seconds = StrToInt(eTimeout->Text());
    const int timeoutMs = SecondsToMs(seconds);
    if (!Vornic2->IsOpen()) {
      ShowWarning("Open connection first !");
      return;
    }
    const std::string data = Vornic2->Read(count, timeoutMs).ToAnsi();
    const int received = Vornic2->GetReceivedBytes();
    ShowInformation(IntToStr(received) + " Bytes received: " + data);
  } catch (const EConvertError&) {
    ShowWarning("Enter valid data (Bytes and Timeout)");
  } catch (const EOleException& e) {
    ShowWarning(ErrorText(e.ErrorCode()));
  }
}

void TForm1::btnWriteClick(TObject* /*Sender*/) {
  try {
    const std::string text = eWriteData->Text();
    // The count is the 8-bit length, as the user sees the line, not its UTF-16 length.
    const int count = static_cast<int>(text.size());
    if (!Vornic2->IsOpen()) {
      ShowWarning("Open connection first !");
      return;
    }
    const int written = Vornic2->Write(count, kWriteTimeoutMs, WideString(text));
    const std::string device = Vornic2->Device().ToAnsi();
    ShowInformation(IntToStr(written) + " Bytes written to: " + device);
  } catch (const EOleException&) {
    ShowWarning("Error: could not write to device");
  }
}
