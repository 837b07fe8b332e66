// The contract with the connector: the IDs, the slot of every IVornic member, the property
// and event DISPIDs and the wrapper's event signatures. The control is built separately, so
// any of these moving breaks it without a compiler noticing.
#include <gtest/gtest.h>

#include "support/vtable_slots.h"

#include <cstring>
#include <type_traits>

#include "VORNIC2Lib_TLB/IVornic.h"
#include "VORNIC2Lib_TLB/TVornic2.h"

namespace {}  // namespace

// The IDs are compared as text in registry form, braces and upper-case digits included, so a
// failure prints both values readably.
TEST(VornicContract, ClassAndInterfaceIds) {
  EXPECT_EQ(GuidToString(CLSID_Vornic), "{126C289A-607B-4251-BF31-1555A5951948}");
  EXPECT_EQ(GuidToString(IID_IVornic), "{3891E81E-BA6A-4229-BE1F-C4C943DB801D}");
  EXPECT_EQ(GuidToString(DIID_IVornicEvents), "{64C80236-009D-4B0F-829B-FA5CC7184A60}");
  // IIDOf is the lookup from an interface type to its ID. It is checked apart from the constant
  // because a query made by type could ask for a different interface while the three lines above
  // still pass.
  EXPECT_EQ(IIDOf<IVornic>(), IID_IVornic);
}

// Slots count from zero over the whole table, inherited members included, which is why AboutBox is
// 7 and not 0. A separately built control is called by position alone: a virtual function inserted
// ahead of Open would move Open to 56, and the wrapper would then enter the control's Read
// instead.
TEST(VornicContract, OperationsTheWindowUsesSitOnTheirSlots) {
  ExpectSlots({
      {"AboutBox", SlotOf(&IVornic::AboutBox), 7},
      {"GetStatusText", SlotOf(&IVornic::GetStatusText), 46},
      {"Open", SlotOf(&IVornic::Open), 55},
      {"Read", SlotOf(&IVornic::Read), 56},
      {"Write", SlotOf(&IVornic::Write), 57},
      {"Close", SlotOf(&IVornic::Close), 58},
      {"StartListen", SlotOf(&IVornic::StartListen), 59},
      {"StopListen", SlotOf(&IVornic::StopListen), 60},
      {"Configure", SlotOf(&IVornic::Configure), 63},
      {"GetErrorText", SlotOf(&IVornic::GetErrorText), 64},
      {"GetReceivedBytes", SlotOf(&IVornic::GetReceivedBytes), 71},
  });
}

// COM fixes this order: the three IUnknown members, then the four of IDispatch. Deriving IVornic
// from IUnknown alone would drop slots 3 to 6 and pull its own members down by four, so AboutBox
// would land on 3.
TEST(VornicContract, DualInterfaceStartsWithUnknownAndDispatch) {
  ExpectSlots({
      {"QueryInterface", SlotOf(&IVornic::QueryInterface), 0},
      {"AddRef", SlotOf(&IVornic::AddRef), 1},
      {"Release", SlotOf(&IVornic::Release), 2},
      {"GetTypeInfoCount", SlotOf(&IVornic::GetTypeInfoCount), 3},
      {"GetTypeInfo", SlotOf(&IVornic::GetTypeInfo), 4},
      {"GetIDsOfNames", SlotOf(&IVornic::GetIDsOfNames), 5},
      {"Invoke", SlotOf(&IVornic::Invoke), 6},
  });
}

// With the two tests above, this list names each slot from 0 to 71 once: 11 operations, 7
// inherited members and the 54 here. Getter and putter are neighbours, getter first. The pairs
// start on even slots up to Prefix at 44; GetStatusText takes 46, so Postfix follows at 47 and 48.
// A new member needs a row in one of the lists.
TEST(VornicContract, EveryOtherMemberKeepsItsDeclaredSlot) {
  ExpectSlots({
      {"get_IOType", SlotOf(&IVornic::get_IOType), 8},
      {"put_IOType", SlotOf(&IVornic::put_IOType), 9},
      {"get_Device", SlotOf(&IVornic::get_Device), 10},
      {"put_Device", SlotOf(&IVornic::put_Device), 11},
      {"get_Baud", SlotOf(&IVornic::get_Baud), 12},
      {"put_Baud", SlotOf(&IVornic::put_Baud), 13},
      {"get_Data", SlotOf(&IVornic::get_Data), 14},
      {"put_Data", SlotOf(&IVornic::put_Data), 15},
      {"get_Stop", SlotOf(&IVornic::get_Stop), 16},
      {"put_Stop", SlotOf(&IVornic::put_Stop), 17},
      {"get_Parity", SlotOf(&IVornic::get_Parity), 18},
      {"put_Parity", SlotOf(&IVornic::put_Parity), 19},
      {"get_Host", SlotOf(&IVornic::get_Host), 20},
      {"put_Host", SlotOf(&IVornic::put_Host), 21},
      {"get_Service", SlotOf(&IVornic::get_Service), 22},
      {"put_Service", SlotOf(&IVornic::put_Service), 23},
      {"get_XOnXOff", SlotOf(&IVornic::get_XOnXOff), 24},
      {"put_XOnXOff", SlotOf(&IVornic::put_XOnXOff), 25},
      {"get_RTSCTS", SlotOf(&IVornic::get_RTSCTS), 26},
      {"put_RTSCTS", SlotOf(&IVornic::put_RTSCTS), 27},
      {"get_DTRDSR", SlotOf(&IVornic::get_DTRDSR), 28},
      {"put_DTRDSR", SlotOf(&IVornic::put_DTRDSR), 29},
      {"get_NoOfBytes", SlotOf(&IVornic::get_NoOfBytes), 30},
      {"put_NoOfBytes", SlotOf(&IVornic::put_NoOfBytes), 31},
      {"get_Timeout", SlotOf(&IVornic::get_Timeout), 32},
      {"put_Timeout", SlotOf(&IVornic::put_Timeout), 33},
      {"get_Timeout_Infinite", SlotOf(&IVornic::get_Timeout_Infinite), 34},
      {"put_Timeout_Infinite", SlotOf(&IVornic::put_Timeout_Infinite), 35},
      {"get_Delimiter", SlotOf(&IVornic::get_Delimiter), 36},
      {"put_Delimiter", SlotOf(&IVornic::put_Delimiter), 37},
      {"get_UseDelimiter", SlotOf(&IVornic::get_UseDelimiter), 38},
      {"put_UseDelimiter", SlotOf(&IVornic::put_UseDelimiter), 39},
      {"get_IncludeDelimiter", SlotOf(&IVornic::get_IncludeDelimiter), 40},
      {"put_IncludeDelimiter", SlotOf(&IVornic::put_IncludeDelimiter), 41},
      {"get_SendKeyStrokes", SlotOf(&IVornic::get_SendKeyStrokes), 42},
      {"put_SendKeyStrokes", SlotOf(&IVornic::put_SendKeyStrokes), 43},
      {"get_Prefix", SlotOf(&IVornic::get_Prefix), 44},
      {"put_Prefix", SlotOf(&IVornic::put_Prefix), 45},
      {"get_Postfix", SlotOf(&IVornic::get_Postfix), 47},
      {"put_Postfix", SlotOf(&IVornic::put_Postfix), 48},
      {"get_IsOpen", SlotOf(&IVornic::get_IsOpen), 49},
      {"get_DTRDefault", SlotOf(&IVornic::get_DTRDefault), 50},
      {"put_DTRDefault", SlotOf(&IVornic::put_DTRDefault), 51},
      {"get_RTSDefault", SlotOf(&IVornic::get_RTSDefault), 52},
      {"put_RTSDefault", SlotOf(&IVornic::put_RTSDefault), 53},
      {"GetVersion", SlotOf(&IVornic::GetVersion), 54},
      {"ClearBuffers", SlotOf(&IVornic::ClearBuffers), 61},
      {"GetBytesAvailable", SlotOf(&IVornic::GetBytesAvailable), 62},
      {"GetModemStatus", SlotOf(&IVornic::GetModemStatus), 65},
      {"SetDTR", SlotOf(&IVornic::SetDTR), 66},
      {"SetRTS", SlotOf(&IVornic::SetRTS), 67},
      {"SendBreak", SlotOf(&IVornic::SendBreak), 68},
      {"GetLastErrorCode", SlotOf(&IVornic::GetLastErrorCode), 69},
      {"EnumPorts", SlotOf(&IVornic::EnumPorts), 70},
  });
  // Nothing after GetReceivedBytes: the table ends on slot 71.
  struct Probe : IVornic {
    // The first new virtual function of a singly derived class takes the slot right behind the
    // base's last one, so its position gives the size of the IVornic table. Being pure, it needs
    // no body; Probe is not instantiated, only its member pointer is used.
    virtual void After() = 0;
  };
  // The slots run from 0 to 71, so the next is 72. A member appended to IVornic would leave the
  // listed slots alone but make this 73, which the lists by themselves would not show.
  EXPECT_EQ(SlotOf(&Probe::After), 72);
}

// Unlike slots, DISPIDs are plain numbers with gaps that must stay: Parity is 6 and Host is 8.
// Renumbering them in sequence would make a property access name a different property or none.
TEST(VornicContract, PropertyDispIds) {
  namespace D = VornicDispId;
  // In each inner pair the first value is the declared constant and the second a literal. The
  // literal must not be replaced by the constant, or a changed ID would be compared with itself.
  const std::pair<const char*, std::pair<DISPID, DISPID>> table[] = {
      {"IOType", {D::IOType, 1}},
      {"Device", {D::Device, 2}},
      {"Baud", {D::Baud, 3}},
      {"Data", {D::Data, 4}},
      {"Stop", {D::Stop, 5}},
      {"Parity", {D::Parity, 6}},
      {"Host", {D::Host, 8}},
      {"Service", {D::Service, 9}},
      {"XOnXOff", {D::XOnXOff, 17}},
      {"RTSCTS", {D::RTSCTS, 18}},
      {"DTRDSR", {D::DTRDSR, 19}},
      {"NoOfBytes", {D::NoOfBytes, 20}},
      {"Timeout", {D::Timeout, 21}},
      {"Timeout_Infinite", {D::Timeout_Infinite, 22}},
      {"Delimiter", {D::Delimiter, 23}},
      {"UseDelimiter", {D::UseDelimiter, 24}},
      {"IncludeDelimiter", {D::IncludeDelimiter, 26}},
      {"SendKeyStrokes", {D::SendKeyStrokes, 28}},
      {"Prefix", {D::Prefix, 31}},
      {"Postfix", {D::Postfix, 32}},
      {"IsOpen", {D::IsOpen, 34}},
      {"DTRDefault", {D::DTRDefault, 42}},
      {"RTSDefault", {D::RTSDefault, 43}},
  };
  for (const auto& [name, ids] : table) {
    // The name is streamed because a failure inside the loop would otherwise show two numbers
    // without telling which property they belong to.
    EXPECT_EQ(ids.first, ids.second) << name;
  }
}

// These numbers overlap the property IDs, as OnData and IOType are both 1. They do not clash
// because events are delivered through their own interface, the one identified by
// DIID_IVornicEvents.
TEST(VornicContract, EventDispIds) {
  EXPECT_EQ(VornicEventId::OnData, 1);
  EXPECT_EQ(VornicEventId::OnClose, 2);
  EXPECT_EQ(VornicEventId::OnError, 3);
  EXPECT_EQ(VornicEventId::OnStatusChange, 4);
}

TEST(VornicContract, EventSignatures) {
  // The comparison is for the exact type: dropping a const or a reference fails it, while renaming
  // a parameter does not, since names are no part of a function type. The extra parentheses keep
  // the preprocessor from splitting the macro argument at the template's comma.
  EXPECT_TRUE((std::is_same_v<TVornic2OnData,
                              std::function<void(TObject * Sender, const WideString& Data)>>));
  EXPECT_TRUE((std::is_same_v<TVornic2OnError, std::function<void(TObject * Sender, int hr)>>));
  EXPECT_TRUE((std::is_same_v<TVornic2OnStatusChange,
                              std::function<void(TObject * Sender, VARIANT & vStates)>>));
  // OnError hands its code over as an int, so an int has to hold all 32 bits of an HRESULT.
  EXPECT_EQ(sizeof(int), 4u);
  // The wrapper's slots take exactly these closures; OnClose carries the sender only.
  EXPECT_TRUE((std::is_same_v<decltype(TVornic2::OnData)::Function, TVornic2OnData>));
  // The closure type is spelled out here, so adding a second parameter to OnClose fails the
  // comparison.
  EXPECT_TRUE(
      (std::is_same_v<decltype(TVornic2::OnClose)::Function, std::function<void(TObject*)>>));
  EXPECT_TRUE((std::is_same_v<decltype(TVornic2::OnError)::Function, TVornic2OnError>));
  EXPECT_TRUE(
      (std::is_same_v<decltype(TVornic2::OnStatusChange)::Function, TVornic2OnStatusChange>));
}
