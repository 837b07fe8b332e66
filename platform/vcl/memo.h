// TMemo: multi-line text that may grow for as long as the program runs. Appending (SelText
// with the caret at the end, Lines->Add, or Text set to the old text plus more) costs in
// proportion to the appended text: the peer gets only the new part, and the line index
// extends itself over it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "vcl/offsets.h"
#include "vcl/stdctrls.h"
#include "vcl/strings.h"

class TMemo;

// The memo's text seen as lines, split at "\n" (a "\r" before it belongs to the break; a
// break at the very end starts no further line). Changing a line changes the text.
class TMemoLines final : public TStrings {
 public:
  explicit TMemoLines(TMemo& memo) : memo_(memo) {}

  int Count() const override;
  std::string Get(int index) const override;
  void Put(int index, std::string_view text) override;
  void Insert(int index, std::string_view text) override;
  void Delete(int index) override;
  void Clear() override;
  // Appends the line and a break, after a break of its own if the text does not end in one.
  int Add(std::string_view text) override;
  std::string Text() const override;
  void SetText(std::string_view text) override;

 private:
  TMemo& memo_;
};

class TMemo : public TCustomEdit {
  VCL_DECLARE_CLASS(TMemo)

  explicit TMemo(TComponent* owner);

  // Text that starts with the current text is appended; any other text replaces it. Either
  // way the caret ends at the start, as for any new text.
  void SetText(std::string_view text) override;
  void SetSelText(std::string_view text) override;

  TStrings& Lines() { return lines_; }
  const TStrings& Lines() const { return lines_; }

  TScrollStyle ScrollBars() const { return scrollBars_; }
  void SetScrollBars(TScrollStyle scrollBars);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool wrap);

 protected:
  std::unique_ptr<IControlPeer> CreatePeer(IWidgetBackend& backend,
                                           IControlPeer* parentPeer) override;
  void PushState(IControlPeer& peer) override;
  void TextChangedFrom(std::size_t from) override;

 private:
  friend class TMemoLines;

  // Adds text at the end: the peer gets only the tail.
  void AppendText(std::string_view tail);
  // The same with the outcome of setting the whole text: caret at the start, OnChange.
  void AppendAsNewText(std::string_view tail);
  // Tells the peer that the text is about to change other than by an append.
  void TellTextChanging() const;
  // The text from `from` on was replaced by `tail`.
  void ReplaceFrom(std::size_t from, std::string_view tail);
  // Brings the line index up to the end of the text.
  void IndexLines() const;
  // [start, end) of line `index` without its break, and where the next line starts.
  void LineRange(int index, std::size_t& start, std::size_t& end, std::size_t& next) const;

  TMemoLines lines_{*this};
  TScrollStyle scrollBars_ = ssNone;
  bool wordWrap_ = true;
  // Positions of every "\n" in the text before scanned_, two bytes each.
  mutable TOffsets breaks_;
  mutable std::size_t scanned_ = 0;
};
