// Lists of text lines: TStrings is the interface that a memo's Lines and a list's Items
// offer, TStringList a plain list of its own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vcl/classes.h"

class EStringListError : public Exception {
 public:
  using Exception::Exception;
};

class TStrings : public TPersistent {
  VCL_DECLARE_CLASS(TStrings)

  virtual int Count() const = 0;
  virtual std::string Get(int index) const = 0;
  virtual void Put(int index, std::string_view text) = 0;
  virtual void Insert(int index, std::string_view text) = 0;
  virtual void Delete(int index) = 0;
  virtual void Clear() = 0;
  // Adds a line at the end and returns its index.
  virtual int Add(std::string_view text);

  // Each line followed by "\n".
  virtual std::string Text() const;
  // Replaces the lines by the text split at "\n"; a "\r" before the "\n" belongs to the
  // break, and a break at the very end starts no further line.
  virtual void SetText(std::string_view text);

  std::string operator[](int index) const { return Get(index); }
  std::string Strings(int index) const { return Get(index); }
  int IndexOf(std::string_view text) const;
  void Assign(const TStrings& source);
  void AddStrings(const TStrings& source);
  std::vector<std::string> ToVector() const;

 protected:
  // Throws EStringListError "List index out of bounds (n)" unless 0 <= index < limit.
  static void CheckIndex(int index, int limit);
};

// Splits text into lines by the rule of TStrings::SetText.
std::vector<std::string> SplitLines(std::string_view text);

class TStringList : public TStrings {
  VCL_DECLARE_CLASS(TStringList)

  TStringList() = default;
  TStringList(std::initializer_list<std::string_view> lines);

  int Count() const override { return static_cast<int>(lines_.size()); }
  std::string Get(int index) const override;
  void Put(int index, std::string_view text) override;
  void Insert(int index, std::string_view text) override;
  void Delete(int index) override;
  void Clear() override { lines_.clear(); }

 private:
  std::vector<std::string> lines_;
};
