#include "vcl/packed_strings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Rows(const TPackedStrings& packed) {
  std::vector<std::string> rows;
  for (std::size_t i = 0; i < packed.Size(); ++i) {
    rows.emplace_back(packed[i]);
  }
  return rows;
}

// Every change, at the start, in the middle and at the end, with empty rows among them,
// leaves the same rows as a vector of strings given the same changes.
TEST(PackedStrings, ChangesAnywhereKeepEveryOtherRow) {
  TPackedStrings packed;
  std::vector<std::string> model;
  const struct {
    const char* name;
    char op;  // a(dd), i(nsert), r(eplace), e(rase)
    std::size_t index;
    const char* row;
  } steps[] = {
      {"first", 'a', 0, "one"},
      {"empty row", 'a', 0, ""},
      {"third", 'a', 0, "three"},
      {"insert at the start", 'i', 0, "zero"},
      {"insert between", 'i', 2, "x"},
      {"insert at the end", 'i', 5, "last"},
      {"longer in the middle", 'r', 2, "a longer row"},
      {"shorter at the start", 'r', 0, "0"},
      {"empty at the end", 'r', 5, ""},
      {"erase in the middle", 'e', 3, ""},
      {"erase the first", 'e', 0, ""},
      {"erase the last", 'e', 3, ""},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    switch (s.op) {
      case 'a':
        packed.PushBack(s.row);
        model.emplace_back(s.row);
        break;
      case 'i':
        packed.Insert(s.index, s.row);
        model.insert(model.begin() + static_cast<std::ptrdiff_t>(s.index), s.row);
        break;
      case 'r':
        packed.Replace(s.index, s.row);
        model[s.index] = s.row;
        break;
      case 'e':
        packed.Erase(s.index);
        model.erase(model.begin() + static_cast<std::ptrdiff_t>(s.index));
        break;
    }
    ASSERT_EQ(Rows(packed), model);
  }
  packed.Clear();
  EXPECT_TRUE(packed.Empty());
  packed.PushBack("again");
  EXPECT_EQ(Rows(packed), std::vector<std::string>{"again"});
}

}  // namespace
