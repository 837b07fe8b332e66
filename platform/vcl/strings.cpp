/*
 * Supplies the operations shared by line lists on top of a few primitives (Count, Get, Insert,
 * Clear), and a vector-backed list that implements those primitives. Bulk operations go through
 * Add, which goes through Insert, so a derived list sees each line arrive singly unless it
 * overrides them. Index errors surface as EStringListError from CheckIndex.
 */
#include "vcl/strings.h"

const TClassInfo& TStrings::StaticClass() {
  static const TClassInfo info = TClassInfo::Of<TStrings, TPersistent>("TStrings");
  return info;
}

const TClassInfo& TStringList::StaticClass() {
  static const TClassInfo info = TClassInfo::Of<TStringList, TStrings>("TStringList");
  return info;
}

void TStrings::CheckIndex(int index, int limit) {
  if (index < 0 || index >= limit) {
    throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
  }
}

int TStrings::Add(std::string_view text) {
  const int index = Count();
  Insert(index, text);
  return index;
}

std::string TStrings::Text() const {
  std::string text;
  for (int i = 0; i < Count(); ++i) {
    text += Get(i);
    text += '\n';
  }
  return text;
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    // For "a\r\n\nb" the passes give "a" (the "\r" dropped), "" and "b". An unfinished last line
    // runs to the end of the text and keeps a trailing "\r".
    std::size_t end = text.find('\n', start);
    const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) {
      end = text.size();
    } else if (end > start && text[end - 1] == '\r') {
      --end;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = next;
  }
  return lines;
}

void TStrings::SetText(std::string_view text) {
  Clear();
  for (const std::string& line : SplitLines(text)) {
    Add(line);
  }
}

int TStrings::IndexOf(std::string_view text) const {
  for (int i = 0; i < Count(); ++i) {
    if (Get(i) == text) {
      return i;
    }
  }
  return -1;
}

void TStrings::Assign(const TStrings& source) {
  if (&source == this) {
    return;
  }
  // The lines are copied out before Clear, so a source that draws on this list's contents is still
  // read whole.
  const std::vector<std::string> lines = source.ToVector();
  Clear();
  for (const std::string& line : lines) {
    Add(line);
  }
}

void TStrings::AddStrings(const TStrings& source) {
  // ToVector takes a snapshot first: adding a list to itself doubles it instead of chasing a
  // growing Count.
  for (const std::string& line : source.ToVector()) {
    Add(line);
  }
}

std::vector<std::string> TStrings::ToVector() const {
  std::vector<std::string> lines;
  lines.reserve(static_cast<std::size_t>(Count()));
  for (int i = 0; i < Count(); ++i) {
    lines.push_back(Get(i));
  }
  return lines;
}

TStringList::TStringList(std::initializer_list<std::string_view> lines) {
  for (std::string_view line : lines) {
    lines_.emplace_back(line);
  }
}

std::string TStringList::Get(int index) const {
  CheckIndex(index, Count());
  return lines_[static_cast<std::size_t>(index)];
}

void TStringList::Put(int index, std::string_view text) {
  CheckIndex(index, Count());
  lines_[static_cast<std::size_t>(index)] = std::string(text);
}

void TStringList::Insert(int index, std::string_view text) {
  // The limit is one higher than elsewhere because index == Count() means appending, which Add
  // relies on.
  CheckIndex(index, Count() + 1);
  lines_.insert(lines_.begin() + index, std::string(text));
}

void TStringList::Delete(int index) {
  CheckIndex(index, Count());
  lines_.erase(lines_.begin() + index);
}
