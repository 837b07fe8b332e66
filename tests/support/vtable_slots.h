// Reads the slot of a virtual member back from its member-function pointer, for tests that
// pin the function tables shared between separately built libraries (Itanium C++ ABI: a
// pointer to a virtual member holds 1 + the slot's byte offset).
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <initializer_list>

template <class Method>
std::ptrdiff_t SlotOf(Method method) {
  static_assert(sizeof(Method) == 2 * sizeof(std::ptrdiff_t));
  std::ptrdiff_t raw[2];
  std::memcpy(raw, &method, sizeof raw);
  EXPECT_EQ(raw[0] & 1, 1) << "not a virtual member";
  EXPECT_EQ(raw[1], 0) << "reached through an adjusted base";
  return (raw[0] - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}

struct Slot {
  const char* name;
  std::ptrdiff_t actual;
  std::ptrdiff_t expected;
};

inline void ExpectSlots(std::initializer_list<Slot> slots) {
  for (const Slot& s : slots) {
    EXPECT_EQ(s.actual, s.expected) << s.name;
  }
}
