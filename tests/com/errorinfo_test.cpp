/*
 * Covers how error details travel: fields go in through ICreateErrorInfo or SetErrorInfoText, wait
 * in a slot that belongs to the calling thread, and come back through GetErrorInfo or
 * TakeErrorDetails. The tests follow both the texts and the references, since storing an object
 * and taking it back must leave its count exact. Each test begins with SetUp clearing the slot, so
 * an S_FALSE or a missing result can be traced to that test's own calls.
 */
#include "com/errorinfo.h"

#include <gtest/gtest.h>

#include <thread>

#include "com/comptr.h"

namespace {

// {0B8E5C2A-1D3F-4E5A-8B6C-7D8E9FA0B1C2}
constexpr GUID kSomeInterface{
    0x0B8E5C2A, 0x1D3F, 0x4E5A, {0x8B, 0x6C, 0x7D, 0x8E, 0x9F, 0xA0, 0xB1, 0xC2}};

// Every test starts and ends with an empty slot, whatever an earlier one left there.
class ErrorInfo : public ::testing::Test {
 protected:
  // Clearing is needed because the slot outlives a test: the tests run one after another on one
  // thread and would otherwise see each other's leftovers.
  void SetUp() override { SetErrorInfo(0, nullptr); }
  void TearDown() override { SetErrorInfo(0, nullptr); }
};

// Fills a new object through ICreateErrorInfo and returns it as IErrorInfo. The local `create`
// drops its reference on return, so the caller's ComPtr holds the only one, which
// TheSlotKeepsItsOwnReference depends on. The checks are EXPECT_EQ because the ASSERT macros
// cannot be used in a function that returns a value.
ComPtr<IErrorInfo> MakeInfo(const char16_t* description) {
  ComPtr<ICreateErrorInfo> create;
  EXPECT_EQ(CreateErrorInfo(create.Receive()), S_OK);
  create->SetDescription(description);
  ComPtr<IErrorInfo> info;
  EXPECT_EQ(create.As(info), S_OK);
  return info;
}

TEST_F(ErrorInfo, FieldsWrittenAreReadBack) {
  ComPtr<ICreateErrorInfo> create;
  ASSERT_EQ(CreateErrorInfo(create.Receive()), S_OK);
  ASSERT_EQ(create->SetGUID(kSomeInterface), S_OK);
  ASSERT_EQ(create->SetSource(u"Vornic.Control"), S_OK);
  ASSERT_EQ(create->SetDescription(u"Port COM1 is busy"), S_OK);
  ASSERT_EQ(create->SetHelpFile(u"/usr/share/help/vornic"), S_OK);
  ASSERT_EQ(create->SetHelpContext(42), S_OK);
  // Both pointers lead to the same object: one interface writes the fields, the other reads them.
  ComPtr<IErrorInfo> info;
  ASSERT_EQ(create.As(info), S_OK);

  GUID guid{};
  EXPECT_EQ(info->GetGUID(&guid), S_OK);
  EXPECT_EQ(guid, kSomeInterface);
  // One BString receives all three texts in turn, so each comparison also shows that the getter
  // replaced the text before it.
  BString text;
  EXPECT_EQ(info->GetSource(text.Receive()), S_OK);
  EXPECT_EQ(text.View(), u"Vornic.Control");
  EXPECT_EQ(info->GetDescription(text.Receive()), S_OK);
  EXPECT_EQ(text.View(), u"Port COM1 is busy");
  EXPECT_EQ(info->GetHelpFile(text.Receive()), S_OK);
  EXPECT_EQ(text.View(), u"/usr/share/help/vornic");
  DWORD context = 0;
  EXPECT_EQ(info->GetHelpContext(&context), S_OK);
  EXPECT_EQ(context, 42u);
}

TEST_F(ErrorInfo, NewObjectIsEmptyAndNullTextsClear) {
  ComPtr<ICreateErrorInfo> create;
  ASSERT_EQ(CreateErrorInfo(create.Receive()), S_OK);
  // A text is stored first so that the null has something to clear.
  create->SetSource(u"x");
  create->SetSource(nullptr);
  ComPtr<IErrorInfo> info;
  ASSERT_EQ(create.As(info), S_OK);
  // Starts as a non-null GUID, so the GUID_NULL below can only come from GetGUID writing it.
  GUID guid = kSomeInterface;
  info->GetGUID(&guid);
  EXPECT_EQ(guid, GUID_NULL);
  BString text;
  EXPECT_EQ(info->GetSource(text.Receive()), S_OK);
  EXPECT_NE(text.Get(), nullptr) << "an empty text is still a text";
  EXPECT_TRUE(text.Empty());
  EXPECT_EQ(info->GetDescription(nullptr), E_INVALIDARG);
  EXPECT_EQ(info->GetHelpContext(nullptr), E_INVALIDARG);
}

TEST_F(ErrorInfo, GetHandsTheObjectOverAndClearsTheSlot) {
  ComPtr<IErrorInfo> info = MakeInfo(u"first");
  ASSERT_EQ(SetErrorInfo(0, info.Get()), S_OK);

  ComPtr<IErrorInfo> taken;
  ASSERT_EQ(GetErrorInfo(0, taken.Receive()), S_OK);
  EXPECT_EQ(taken.Get(), info.Get());

  // A marker that is never dereferenced. It shows that an empty slot makes GetErrorInfo write
  // null, and does not just leave the caller's pointer alone.
  IErrorInfo* again = reinterpret_cast<IErrorInfo*>(0x1);
  EXPECT_EQ(GetErrorInfo(0, &again), S_FALSE);
  EXPECT_EQ(again, nullptr);
}

TEST_F(ErrorInfo, SetReplacesAndNullClears) {
  // The temporary ComPtr lets go at the end of the statement, so from then on only the slot keeps
  // the object alive.
  SetErrorInfo(0, MakeInfo(u"old").Get());
  SetErrorInfo(0, MakeInfo(u"new").Get());
  auto details = TakeErrorDetails();
  ASSERT_TRUE(details.has_value());
  EXPECT_EQ(details->description, u"new");

  SetErrorInfo(0, MakeInfo(u"dropped").Get());
  SetErrorInfo(0, nullptr);
  EXPECT_FALSE(TakeErrorDetails().has_value());
}

TEST_F(ErrorInfo, TheSlotKeepsItsOwnReference) {
  IErrorInfo* raw = nullptr;
  {
    ComPtr<IErrorInfo> info = MakeInfo(u"kept");
    // A bare address with no reference of its own, kept to compare against after the ComPtr is
    // gone.
    raw = info.Get();
    SetErrorInfo(0, raw);
  }
  // The creator's reference is gone; the slot's keeps the object alive.
  ComPtr<IErrorInfo> taken;
  ASSERT_EQ(GetErrorInfo(0, taken.Receive()), S_OK);
  EXPECT_EQ(taken.Get(), raw);
  // The count of 2 is one for `taken` and one for this AddRef. A 3 would mean the slot had kept
  // its reference when it handed the object over.
  EXPECT_EQ(taken->AddRef(), 2u);
  taken->Release();
}

TEST_F(ErrorInfo, ReservedMustBeZero) {
  EXPECT_EQ(SetErrorInfo(1, MakeInfo(u"x").Get()), E_INVALIDARG);
  IErrorInfo* info = nullptr;
  EXPECT_EQ(GetErrorInfo(1, &info), E_INVALIDARG);
  // A null result pointer gives E_POINTER here, unlike the E_INVALIDARG of the IErrorInfo getters.
  EXPECT_EQ(GetErrorInfo(0, nullptr), E_POINTER);
  EXPECT_EQ(GetErrorInfo(0, &info), S_FALSE) << "the refused Set stored nothing";
}

TEST_F(ErrorInfo, EachThreadHasItsOwnSlot) {
  SetErrorInfoText(E_FAIL, u"main", u"set on the main thread");
  bool otherSawNothing = false;
  std::optional<TErrorDetails> otherOwn;
  std::thread other([&] {
    IErrorInfo* seen = nullptr;
    // The thread only records what it saw. The checks wait until after join, when the captured
    // locals can be read without a race.
    otherSawNothing = GetErrorInfo(0, &seen) == S_FALSE && seen == nullptr;
    SetErrorInfoText(E_FAIL, u"other", u"set on the other thread");
    otherOwn = TakeErrorDetails();
    // Left set on purpose: the thread's end must release it.
    SetErrorInfoText(E_FAIL, u"other", u"left behind");
  });
  other.join();
  EXPECT_TRUE(otherSawNothing);
  ASSERT_TRUE(otherOwn.has_value());
  EXPECT_EQ(otherOwn->source, u"other");

  // The main thread's texts are still there although the other thread set and took its own in
  // between.
  auto mine = TakeErrorDetails();
  ASSERT_TRUE(mine.has_value());
  EXPECT_EQ(mine->source, u"main");
  EXPECT_EQ(mine->description, u"set on the main thread");
}

TEST_F(ErrorInfo, SetErrorInfoTextReturnsTheCodeAndSetsBothTexts) {
  struct Case {
    const char* name;
    HRESULT code;
  };
  const Case cases[] = {{"failure", E_FAIL},
                        {"own code", MakeHResult(1, FACILITY_ITF, 0x201)},
                        {"success code passes through", S_FALSE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Details are stored for S_FALSE too, so the function does not look at whether the code is a
    // failure.
    EXPECT_EQ(SetErrorInfoText(c.code, u"Vornic", u"what went wrong"), c.code);
    auto details = TakeErrorDetails();
    ASSERT_TRUE(details.has_value());
    EXPECT_EQ(details->source, u"Vornic");
    EXPECT_EQ(details->description, u"what went wrong");
    EXPECT_EQ(details->helpContext, 0u);
  }
}

TEST_F(ErrorInfo, NarrowTextsAreConvertedFromUtf8) {
  // The bytes C3 A4 are the UTF-8 form of U+00E4, so two narrow characters must become one
  // char16_t.
  EXPECT_EQ(SetErrorInfoText(E_FAIL, std::string_view("Vornic"),
                             std::string_view("Ger\xc3\xa4t /dev/ttyS0 fehlt")),
            E_FAIL);
  auto details = TakeErrorDetails();
  ASSERT_TRUE(details.has_value());
  EXPECT_EQ(details->description, u"Ger\u00e4t /dev/ttyS0 fehlt");
}

TEST_F(ErrorInfo, TextsWithEmbeddedNulStopAtTheNul) {
  // The fields are NUL-terminated strings, as in every other implementation.
  SetErrorInfoText(E_FAIL, u"src", std::u16string_view(u"abc\0def", 7));
  // The view was given its length of 7 explicitly, so the NUL and "def" do reach SetErrorInfoText,
  // and the cut to "abc" happens beyond that call.
  auto details = TakeErrorDetails();
  ASSERT_TRUE(details.has_value());
  EXPECT_EQ(details->description, u"abc");
}

}  // namespace
