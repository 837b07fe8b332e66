#include "vcl/memo.h"

#include <algorithm>
#include <cstring>

#include "vcl/big_buffers.h"
#include "vcl/properties.h"

const TClassInfo& TMemo::StaticClass() {
  static const TClassInfo info = [] {
    TClassInfo c = TClassInfo::Of<TMemo, TCustomEdit>("TMemo");
    c.AddProperty("Lines", StringsProperty(static_cast<TStrings& (TMemo::*)()>(&TMemo::Lines)));
    c.AddProperty("ScrollBars", EnumProperty(&TMemo::SetScrollBars, {{"ssNone", ssNone},
                                                                     {"ssHorizontal", ssHorizontal},
                                                                     {"ssVertical", ssVertical},
                                                                     {"ssBoth", ssBoth}}));
    c.AddProperty("WordWrap", BoolProperty(&TMemo::SetWordWrap));
    return c;
  }();
  return info;
}

TMemo::TMemo(TComponent* owner) : TCustomEdit(owner) {
  StoreBounds({0, 0, 185, 89});
}

void TMemo::SetText(std::string_view text) {
  const std::string& old = Text();
  if (text == old) {
    return;
  }
  if (text.size() > old.size() && std::memcmp(text.data(), old.data(), old.size()) == 0) {
    AppendAsNewText(text.substr(old.size()));
    return;
  }
  TellTextChanging();
  TCustomEdit::SetText(text);
}

void TMemo::AppendAsNewText(std::string_view tail) {
  AppendText(tail);
  // The text counts as newly set, so the selection returns to the start, unlike in SetSelText,
  // which leaves the caret after the added text.
  selStart_ = 0;
  selLength_ = 0;
  PushSelection();
  TextChanged();
}

void TMemo::SetSelText(std::string_view text) {
  if (selStart_ == Text().size() && selLength_ == 0) {
    AppendText(text);
    selStart_ = Text().size();
    PushSelection();
    TextChanged();
    return;
  }
  TellTextChanging();
  TCustomEdit::SetSelText(text);
}

void TMemo::AppendText(std::string_view tail) {
  std::string& text = MutableText();
  AppendGrowing(text, tail.size(), [&] { text.append(tail); });
  if (auto* peer = PeerAs<IMemoPeer>()) {
    peer->AppendText(tail);
  }
}

void TMemo::ReplaceFrom(std::size_t from, std::string_view tail) {
  std::string text = Text().substr(0, from);
  text.append(tail);
  TellTextChanging();
  TCustomEdit::SetText(text);
}

void TMemo::TellTextChanging() const {
  if (auto* peer = PeerAs<IMemoPeer>()) {
    peer->TextChanging();
  }
}

void TMemo::TextChangedFrom(std::size_t from) {
  // Keeps the breaks before `from`.
  std::size_t kept = 0;
  if (!breaks_.Empty()) {
    const std::size_t last = breaks_.IndexOf(from);
    kept = breaks_[last] < from ? last + 1 : last;
  }
  breaks_.Truncate(kept);
  scanned_ = std::min(scanned_, from);
}

void TMemo::IndexLines() const {
  const std::string& text = Text();
  while (scanned_ < text.size()) {
    const void* hit = std::memchr(text.data() + scanned_, '\n', text.size() - scanned_);
    if (hit == nullptr) {
      scanned_ = text.size();
      break;
    }
    const auto at = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
    breaks_.PushBack(at);
    scanned_ = at + 1;
  }
}

void TMemo::LineRange(int index, std::size_t& start, std::size_t& end, std::size_t& next) const {
  const std::string& text = Text();
  start =
      index == 0 ? 0 : static_cast<std::size_t>(breaks_[static_cast<std::size_t>(index) - 1]) + 1;
  if (static_cast<std::size_t>(index) < breaks_.Size()) {
    end = static_cast<std::size_t>(breaks_[static_cast<std::size_t>(index)]);
    next = end + 1;
    if (end > start && text[end - 1] == '\r') {
      --end;
    }
  } else {
    end = text.size();
    next = text.size();
  }
}

void TMemo::SetScrollBars(TScrollStyle scrollBars) {
  scrollBars_ = scrollBars;
  if (auto* peer = PeerAs<IMemoPeer>()) {
    peer->SetScrollBars(scrollBars);
  }
}

void TMemo::SetWordWrap(bool wrap) {
  wordWrap_ = wrap;
  if (auto* peer = PeerAs<IMemoPeer>()) {
    peer->SetWordWrap(wrap);
  }
}

std::unique_ptr<IControlPeer> TMemo::CreatePeer(IWidgetBackend& backend, IControlPeer* parentPeer) {
  return backend.CreateMemoPeer(*parentPeer, Events());
}

void TMemo::PushState(IControlPeer& peer) {
  auto& memo = static_cast<IMemoPeer&>(peer);
  // One copy of a text that may grow for days: the peer reads it here.
  memo.ReadTextFrom(Text());
  TCustomEdit::PushState(peer);
  memo.SetScrollBars(scrollBars_);
  memo.SetWordWrap(wordWrap_);
}

// ---- TMemoLines

int TMemoLines::Count() const {
  memo_.IndexLines();
  const std::size_t lastStart =
      memo_.breaks_.Empty() ? 0 : static_cast<std::size_t>(memo_.breaks_.Back()) + 1;
  const std::size_t count = memo_.breaks_.Size() + (memo_.Text().size() > lastStart ? 1 : 0);
  return static_cast<int>(count);
}

std::string TMemoLines::Get(int index) const {
  CheckIndex(index, Count());
  std::size_t start = 0, end = 0, next = 0;
  memo_.LineRange(index, start, end, next);
  return memo_.Text().substr(start, end - start);
}

void TMemoLines::Put(int index, std::string_view text) {
  CheckIndex(index, Count());
  std::size_t start = 0, end = 0, next = 0;
  memo_.LineRange(index, start, end, next);
  std::string tail(text);
  // Copying from the end of the old line keeps its own break, "\r\n" included.
  tail.append(memo_.Text(), end, std::string::npos);
  memo_.ReplaceFrom(start, tail);
}

void TMemoLines::Insert(int index, std::string_view text) {
  const int count = Count();
  CheckIndex(index, count + 1);
  // LineRange has no line at this index, and Add also ends an unfinished last line first.
  if (index == count) {
    Add(text);
    return;
  }
  std::size_t start = 0, end = 0, next = 0;
  memo_.LineRange(index, start, end, next);
  std::string tail(text);
  tail += '\n';
  tail.append(memo_.Text(), start, std::string::npos);
  memo_.ReplaceFrom(start, tail);
}

void TMemoLines::Delete(int index) {
  CheckIndex(index, Count());
  std::size_t start = 0, end = 0, next = 0;
  memo_.LineRange(index, start, end, next);
  memo_.ReplaceFrom(start, std::string_view(memo_.Text()).substr(next));
}

void TMemoLines::Clear() {
  memo_.SetText("");
}

int TMemoLines::Add(std::string_view text) {
  const int index = Count();
  const std::string& current = memo_.Text();
  std::string tail;
  tail.reserve(text.size() + 2);
  // Without this break the new text would join an unfinished last line. Adding "b" to "a" appends
  // "\nb\n" and returns 1.
  if (!current.empty() && current.back() != '\n') {
    tail += '\n';
  }
  tail.append(text);
  tail += '\n';
  memo_.AppendAsNewText(tail);
  return index;
}

std::string TMemoLines::Text() const {
  return memo_.Text();
}
void TMemoLines::SetText(std::string_view text) {
  memo_.SetText(text);
}
