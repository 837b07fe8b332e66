/*
 * Turns result codes into text for people. HResultText tries the table first, then the system's
 * errno messages, and falls back on HResultHex, so every code gets some text.
 */
#include "hresult.h"

#include <cstdio>
#include <cstring>

namespace {

// The text points at a string literal, so the table owns nothing.
struct KnownCode {
  HRESULT hr;
  const char* text;
};

// Searched from the top by exact value, in no required order. A code without a row here is shown
// as a hex number, so a new constant in hresult.h needs a row to get a readable text.
constexpr KnownCode kKnownCodes[] = {
    {S_OK, "The operation completed successfully"},
    {S_FALSE, "The operation completed with a negative answer"},
    {E_NOTIMPL, "Not implemented"},
    {E_NOINTERFACE, "Interface not supported"},
    {E_POINTER, "Invalid pointer"},
    {E_FAIL, "Unspecified error"},
    {E_UNEXPECTED, "Catastrophic failure"},
    {E_OUTOFMEMORY, "Not enough memory"},
    {E_INVALIDARG, "One or more arguments are invalid"},
    {DISP_E_UNKNOWNINTERFACE, "Unknown interface"},
    {DISP_E_MEMBERNOTFOUND, "Member not found"},
    {DISP_E_PARAMNOTFOUND, "Parameter not found"},
    {DISP_E_TYPEMISMATCH, "Type mismatch"},
    {DISP_E_UNKNOWNNAME, "Unknown name"},
    {DISP_E_BADVARTYPE, "Bad variable type"},
    {DISP_E_EXCEPTION, "Exception occurred"},
    {DISP_E_OVERFLOW, "Out of present range"},
    {DISP_E_BADINDEX, "Invalid index"},
    {DISP_E_ARRAYISLOCKED, "Memory is locked"},
    {DISP_E_BADPARAMCOUNT, "Invalid number of parameters"},
    {CLASS_E_NOAGGREGATION, "Class does not support aggregation"},
    {CLASS_E_CLASSNOTAVAILABLE, "The class object is not available from this library"},
    {REGDB_E_READREGDB, "The class registration entry could not be read"},
    {REGDB_E_INVALIDVALUE, "The class registration entry is malformed"},
    {REGDB_E_CLASSNOTREG, "Class not registered"},
    {CO_E_NOTINITIALIZED, "CoInitialize has not been called"},
    {CO_E_DLLNOTFOUND, "The library of the class could not be loaded"},
    {CO_E_ERRORINDLL, "The library of the class has no class-object entry"},
    {CO_E_OBJNOTREG, "The class object is not registered"},
    {RPC_E_CHANGED_MODE, "Cannot change the thread's apartment mode after it has been set"},
    {RPC_E_WRONG_THREAD, "The object was called on a thread other than its own"},
    {CONNECT_E_NOCONNECTION, "No connection for this cookie"},
    {CONNECT_E_ADVISELIMIT, "The connection point takes no more connections"},
    {CONNECT_E_CANNOTCONNECT, "The sink does not support the event interface"},
    {OLE_E_NOCONNECTION, "No connection for this advise"},
    {OLE_E_NOTRUNNING, "The object is not running"},
    {OLE_E_INVALIDRECT, "Invalid rectangle"},
    {OLEOBJ_E_NOVERBS, "The object has no verbs"},
    {STG_E_INVALIDFUNCTION, "Unable to perform the requested stream operation"},
    {STG_E_READFAULT, "A disk error occurred during a read operation"},
    {STG_E_INVALIDPOINTER, "Invalid pointer error"},
    {STG_E_MEDIUMFULL, "There is insufficient space to complete the operation"},
};

}  // namespace

std::string HResultHex(HRESULT hr) {
  char buf[16];
  // The cast prints the bit pattern instead of a negative number: E_FAIL gives "0x80004005", 10
  // characters and a NUL.
  std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(hr));
  return buf;
}

std::string HResultText(HRESULT hr) {
  for (const KnownCode& known : kKnownCodes) {
    if (known.hr == hr) {
      return known.text;
    }
  }
  // Recognizes what HResultFromErrno builds: 0x81000002 has facility 0x100 and code 2, so
  // strerror(2) supplies the text. The failure test keeps success codes with that facility out.
  if (FAILED(hr) && HRESULT_FACILITY(hr) == FACILITY_ERRNO) {
    // strerror may reuse its buffer on a later call; the returned std::string is a copy of its
    // own.
    return std::strerror(static_cast<int>(HRESULT_CODE(hr)));
  }
  // For example, 0x80070005 has no row and facility 7, so it becomes "Error 0x80070005".
  return "Error " + HResultHex(hr);
}
