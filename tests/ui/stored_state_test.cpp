// The control's stored state in the window description: the 172 bytes Load receives,
// against an encoding of the shipped settings written here from the block's layout.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "window_fixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class TBlock {
 public:
  explicit TBlock(std::uint32_t version) { U32(version); }

  TBlock& I4(std::int32_t value) {
    U16(3);
    U32(static_cast<std::uint32_t>(value));
    return *this;
  }
  // The byte count covers the UTF-16LE text and its two-byte terminating NUL.
  TBlock& Bstr(std::u16string_view text) {
    U16(8);
    U32(static_cast<std::uint32_t>(2 * text.size() + 2));
    for (char16_t c : text) {
      U16(c);
    }
    U16(0);
    return *this;
  }
  TBlock& Bool(bool value) {
    U16(11);
    U16(value ? 0xFFFF : 0x0000);
    return *this;
  }
  const Bytes& Get() const { return bytes_; }

 private:
  void U16(std::uint16_t v) {
    bytes_.push_back(static_cast<std::uint8_t>(v & 0xFF));
    bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  void U32(std::uint32_t v) {
    U16(static_cast<std::uint16_t>(v & 0xFFFF));
    U16(static_cast<std::uint16_t>(v >> 16));
  }
  Bytes bytes_;
};

// The demo's shipped settings: serial COM1 at 9600 baud, 8N1, no flow control.
Bytes ShippedState() {
  return TBlock(0x00000300)
      .I4(3)                // IOType
      .Bstr(u"COM1")        // Device
      .Bstr(u"9600")        // Baud
      .Bstr(u"8")           // Data
      .Bstr(u"1")           // Stop
      .Bstr(u"N")           // Parity
      .Bstr(u"")            // Host
      .Bstr(u"")            // Service
      .Bool(false)          // XOnXOff
      .Bool(false)          // RTSCTS
      .Bool(false)          // DTRDSR
      .I4(100)              // NoOfBytes
      .I4(1000)             // Timeout
      .Bool(false)          // Timeout_Infinite
      .Bstr(u"\\x0d\\x0a")  // Delimiter, in escape notation
      .Bool(false)          // UseDelimiter
      .Bool(false)          // IncludeDelimiter
      .Bool(false)          // SendKeyStrokes
      .Bstr(u"")            // Prefix
      .Bstr(u"")            // Postfix
      .Bool(false)          // the 21st entry
      .Get();
}

}  // namespace

TEST(StoredStateEncoding, ShippedSettingsAdd172Bytes) {
  const Bytes state = ShippedState();
  EXPECT_EQ(state.size(), 172u);
  // Spot checks of the layout: the version, then IOType as the first entry.
  EXPECT_EQ((Bytes(state.begin(), state.begin() + 10)),
            (Bytes{0x00, 0x03, 0x00, 0x00, 0x03, 0x00, 0x03, 0x00, 0x00, 0x00}));
}

TEST_F(WindowTest, LoadReceivesTheStoredBlockUnchanged) {
  CreateWindow();
  EXPECT_EQ(Script().Loaded.size(), 172u);
  EXPECT_EQ(Script().Loaded, ShippedState());
  EXPECT_EQ(Form1->Vornic2->StoredState(), ShippedState());
}

TEST_F(WindowTest, StartUpSetsTheControlUpInOrder) {
  TForm1* referenceAtCreation = nullptr;
  Script().OnCreate = [&] { referenceAtCreation = Form1; };
  Application->CreateForm(Form1);
  // The global reference is there before the window's contents are built.
  EXPECT_NE(referenceAtCreation, nullptr);
  EXPECT_EQ(referenceAtCreation, Form1);
  EXPECT_EQ(Script().Created, 1);
  EXPECT_EQ(Script().HostLog,
            (Log{"QueryInterface IPersistStreamInit", "QueryInterface IOleObject", "SetClientSite",
                 "Load", "QueryInterface IDispatch", "QueryInterface IConnectionPointContainer",
                 "FindConnectionPoint events"}));
  EXPECT_EQ(Script().Advised(), 1);
  // Showing the window activates the control in place inside its group.
  Script().HostLog.clear();
  Form1->Show();
  EXPECT_EQ(Script().HostLog, (Log{"DoVerb in place"}));
  EXPECT_TRUE(Form1->Vornic2->InPlaceActive());
  EXPECT_TRUE(Script().Calls.empty());
}
