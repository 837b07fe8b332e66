/*
 * Allocates strings as one block: a four-byte length in bytes, the text, then a NUL. Callers hold
 * a pointer to the text, and the length is found by stepping back over the header, so embedded
 * NULs are kept. The BString members build on the same functions, and the constructor from text
 * and FromNarrow turn a failed allocation into std::bad_alloc.
 */
#include "bstr.h"

#include "text.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace {

constexpr size_t kHeader = sizeof(std::uint32_t);

// The pointer must be non-null and come from AllocateBytes, as the header is read just before it.
std::uint32_t* HeaderOf(BSTR text) {
  return reinterpret_cast<std::uint32_t*>(reinterpret_cast<char*>(text) - kHeader);
}

// Storage for `bytes` bytes of text plus a two-byte NUL, the length stored in front.
BSTR AllocateBytes(size_t bytes) {
  if (bytes > std::numeric_limits<std::uint32_t>::max() - kHeader - sizeof(OLECHAR)) {
    return nullptr;
  }
  // Rounded up to whole characters so that an odd byte length still ends in a full NUL.
  size_t chars = (bytes + 1) / sizeof(OLECHAR);
  // For 5 bytes chars is 3, so 4 + 4 * 2 = 12 bytes are allocated; the NUL fills text bytes 6 and
  // 7, and byte 5 is cleared separately below.
  char* block = static_cast<char*>(std::malloc(kHeader + (chars + 1) * sizeof(OLECHAR)));
  if (block == nullptr) {
    return nullptr;
  }
  std::uint32_t length = static_cast<std::uint32_t>(bytes);
  std::memcpy(block, &length, kHeader);
  BSTR text = reinterpret_cast<BSTR>(block + kHeader);
  text[chars] = 0;
  if (bytes % 2 != 0) {
    reinterpret_cast<char*>(text)[bytes] = 0;
  }
  return text;
}

}  // namespace

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  BSTR s = AllocateBytes(static_cast<size_t>(length) * sizeof(OLECHAR));
  // With null text the characters stay uninitialised and only the length and NUL are set;
  // FromNarrow relies on this to fill them itself.
  if (s != nullptr && text != nullptr) {
    std::memcpy(s, text, static_cast<size_t>(length) * sizeof(OLECHAR));
  }
  return s;
}

BSTR SysAllocString(const OLECHAR* text) {
  if (text == nullptr) {
    return nullptr;
  }
  return SysAllocStringLen(text, static_cast<UINT>(std::char_traits<char16_t>::length(text)));
}

BSTR SysAllocStringByteLen(const char* text, UINT bytes) {
  BSTR s = AllocateBytes(bytes);
  if (s != nullptr && text != nullptr) {
    std::memcpy(s, text, bytes);
  }
  return s;
}

BOOL SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT length) {
  if (target == nullptr) {
    return FALSE;
  }
  // Allocated before the old string is freed, so text may point into *target, and a failure leaves
  // *target unchanged.
  BSTR fresh = SysAllocStringLen(text, length);
  if (fresh == nullptr) {
    return FALSE;
  }
  SysFreeString(*target);
  *target = fresh;
  return TRUE;
}

void SysFreeString(BSTR text) {
  if (text != nullptr) {
    std::free(HeaderOf(text));
  }
}

UINT SysStringByteLen(BSTR text) {
  return text == nullptr ? 0 : *HeaderOf(text);
}

UINT SysStringLen(BSTR text) {
  // An odd byte length rounds down: 5 bytes count as 2 characters.
  return SysStringByteLen(text) / sizeof(OLECHAR);
}

std::u16string_view BstrView(BSTR text) {
  return text == nullptr ? std::u16string_view() : std::u16string_view(text, SysStringLen(text));
}

HRESULT CopyToBstr(std::u16string_view text, BSTR* out) {
  if (out == nullptr) {
    return E_POINTER;
  }
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

BString::BString(std::u16string_view text)
    : text_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {
  if (text_ == nullptr) {
    throw std::bad_alloc();
  }
}

BString BString::FromNarrow(std::string_view narrow) {
  // Measured first so that one allocation fits exactly; a count beyond UINT is treated like a
  // failed allocation.
  const size_t units = WideLength(narrow);
  BSTR text = units <= std::numeric_limits<UINT>::max()
                  ? SysAllocStringLen(nullptr, static_cast<UINT>(units))
                  : nullptr;
  if (text == nullptr) {
    throw std::bad_alloc();
  }
  NarrowToWideInto(narrow, text);
  return Attach(text);
}

// Copies by byte length, so an odd last byte survives, and a null string stays null instead of
// becoming an empty one.
BString::BString(const BString& other)
    : text_(other.text_ == nullptr
                ? nullptr
                : SysAllocStringByteLen(reinterpret_cast<const char*>(other.text_),
                                        SysStringByteLen(other.text_))) {}

BSTR BString::Copy() const {
  return SysAllocStringLen(text_, Length());
}
