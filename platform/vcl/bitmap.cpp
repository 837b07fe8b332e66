#include "vcl/bitmap.h"

#include <array>
#include <string>

#include "vcl/exceptions.h"

namespace {

// Hands out the blank-separated tokens of the text, skipping comments, and keeps the line
// number for messages.
class TTokens {
 public:
  explicit TTokens(std::string_view text) : text_(text) {}

  std::string_view Next(const char* what) {
    Skip();
    if (pos_ == text_.size()) {
      throw EConvertError("Picture text ends where " + std::string(what) + " should follow");
    }
    const std::size_t start = pos_;
    while (pos_ < text_.size() && !IsBlank(text_[pos_]) && text_[pos_] != '#') {
      ++pos_;
    }
    return text_.substr(start, pos_ - start);
  }
  bool AtEnd() {
    Skip();
    return pos_ == text_.size();
  }
  int Line() const { return line_; }

 private:
  static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
  void Skip() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '#') {
        while (pos_ < text_.size() && text_[pos_] != '\n') {
          ++pos_;
        }
      } else if (IsBlank(c)) {
        line_ += c == '\n' ? 1 : 0;
        ++pos_;
      } else {
        return;
      }
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

int Dimension(TTokens& tokens, const char* what) {
  const std::string_view token = tokens.Next(what);
  int value = 0;
  for (char c : token) {
    if (c < '0' || c > '9' || value > 100000) {
      throw EConvertError("Picture " + std::string(what) + " '" + std::string(token) +
                          "' is not a size from 1 to 100000");
    }
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > 100000) {
    throw EConvertError("Picture " + std::string(what) + " '" + std::string(token) +
                        "' is not a size from 1 to 100000");
  }
  return value;
}

}  // namespace

TBitmapData BitmapFromPaletteText(std::string_view text) {
  TTokens tokens(text);
  TBitmapData bitmap;
  bitmap.Width = Dimension(tokens, "width");
  bitmap.Height = Dimension(tokens, "height");

  std::array<std::uint32_t, 16> palette{};
  for (std::uint32_t& entry : palette) {
    const std::string_view token = tokens.Next("a palette entry");
    std::uint32_t rgb = 0;
    bool good = token.size() == 6;
    for (char c : token) {
      const int d = HexDigit(c);
      good = good && d >= 0;
      rgb = (rgb << 4) | static_cast<std::uint32_t>(d < 0 ? 0 : d);
    }
    if (!good) {
      throw EConvertError("Palette entry '" + std::string(token) + "' on line " +
                          std::to_string(tokens.Line()) + " is not six hex digits RRGGBB");
    }
    entry = 0xFF000000u | rgb;
  }

  bitmap.Pixels.reserve(static_cast<std::size_t>(bitmap.Width) *
                        static_cast<std::size_t>(bitmap.Height));
  for (int y = 0; y < bitmap.Height; ++y) {
    const std::string_view row = tokens.Next("a row of pixels");
    if (row.size() != static_cast<std::size_t>(bitmap.Width)) {
      throw EConvertError("Picture row " + std::to_string(y + 1) + " on line " +
                          std::to_string(tokens.Line()) + " has " + std::to_string(row.size()) +
                          " pixels, not " + std::to_string(bitmap.Width));
    }
    for (char c : row) {
      const int d = HexDigit(c);
      if (d < 0) {
        throw EConvertError("Picture row " + std::to_string(y + 1) + " on line " +
                            std::to_string(tokens.Line()) + " holds '" + std::string(1, c) +
                            "', not a palette index 0-F");
      }
      bitmap.Pixels.push_back(palette[static_cast<std::size_t>(d)]);
    }
  }
  if (!tokens.AtEnd()) {
    throw EConvertError("Picture text goes on after its last row, on line " +
                        std::to_string(tokens.Line()));
  }
  return bitmap;
}
