/*
 * Checks how failed HRESULTs become exceptions. OleCheck throws the code with its standard text,
 * while OleCheckWithErrorInfo also takes the description and source left in the thread's error
 * slot, emptying it.
 */
#include "vcl/exceptions.h"

#include <gtest/gtest.h>

#include "com/errorinfo.h"

namespace {

TEST(OleCheck, PassesSuccessAndThrowsTheCodeWithItsText) {
  // S_FALSE is not zero but still a success code, so it is returned unchanged.
  EXPECT_EQ(OleCheck(S_FALSE), S_FALSE);
  try {
    OleCheck(REGDB_E_CLASSNOTREG);
    FAIL() << "no exception";
  } catch (const EOleSysError& e) {
    EXPECT_EQ(e.ErrorCode(), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(e.Message(), HResultText(REGDB_E_CLASSNOTREG));
  }
}

TEST(OleCheckWithErrorInfo, TakesTheThreadsErrorInfo) {
  // Clears whatever earlier code on this thread may have left in the slot.
  SetErrorInfo(0, nullptr);
  SetErrorInfoText(E_FAIL, std::string_view("Vornic.Control"), std::string_view("Port busy"));
  try {
    OleCheckWithErrorInfo(static_cast<HRESULT>(0x80040201));
    FAIL() << "no exception";
  } catch (const EOleException& e) {
    // The code comes from the failed call, not from the E_FAIL stored with the text.
    EXPECT_EQ(e.ErrorCode(), static_cast<HRESULT>(0x80040201));
    EXPECT_EQ(e.Description(), "Port busy");
    EXPECT_EQ(e.Message(), "Port busy");
    EXPECT_EQ(e.Source(), "Vornic.Control");
  }
  // The slot is empty now: the next failure has empty fields and the code's text to show.
  try {
    OleCheckWithErrorInfo(E_FAIL);
    FAIL() << "no exception";
  } catch (const EOleException& e) {
    EXPECT_EQ(e.Description(), "");
    EXPECT_EQ(e.Source(), "");
    EXPECT_EQ(e.HelpFile(), "");
    EXPECT_EQ(e.HelpContext(), 0);
    EXPECT_EQ(e.Message(), HResultText(E_FAIL));
  }
  EXPECT_EQ(OleCheckWithErrorInfo(S_OK), S_OK);
}

TEST(Exceptions, KindsNestAsHandlersCatchThem) {
  const EOleException control("d", E_FAIL, "s", "h", 7);
  const EOleSysError* asSys = &control;
  const Exception* asBase = &control;
  EXPECT_EQ(asSys->ErrorCode(), E_FAIL);
  // The base class carries the help context, so a handler for Exception can still read the 7.
  EXPECT_EQ(asBase->HelpContext(), 7);
  EXPECT_EQ(EIntfCastError().Message(), "Interface not supported");
  EXPECT_STREQ(EConvertError("x").what(), "x");
}

}  // namespace
