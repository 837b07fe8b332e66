/*
 * Converts 16-colour pictures between two compact forms, palette text and packed bytes, and the
 * 32-bit pixels of TBitmapData. Both readers load sixteen palette entries first, make them opaque,
 * and then replace each four-bit index with its colour, so the result no longer refers to a
 * palette. The writer goes the other way and rebuilds a palette from the colours it meets.
 * Malformed input ends in an EConvertError, and no partial picture is returned.
 */
#include "vcl/bitmap.h"

#include <array>
#include <string>

#include "com/text.h"
#include "vcl/exceptions.h"

namespace {

// Hands out the blank-separated tokens of the text, skipping comments, and keeps the line
// number for messages.
class TTokens {
 public:
  explicit TTokens(std::string_view text) : text_(text) {}

  // The token is a view into the text given to the constructor, so it is valid only as long as
  // that text. A '#' ends a token even without a blank before it: "12#wide" yields "12".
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
    // Skipping first lets trailing blanks and comments count as the end.
    Skip();
    return pos_ == text_.size();
  }
  // Next stops right behind its token, so until the next skip this is the line that token stands
  // on.
  int Line() const { return line_; }

 private:
  static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
  void Skip() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '#') {
        // Stops in front of the line break, so that the blank branch below counts the line.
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

int Dimension(TTokens& tokens, const char* what) {
  const std::string_view token = tokens.Next(what);
  int value = 0;
  for (char c : token) {
    // Testing the value before it grows keeps it far from int overflow: "1234567" is refused at
    // its seventh digit, when value is 123456. "100001" passes the loop and is caught by the range
    // check after it.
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
    // A wrong length or a bad digit only clears the flag, so the message can quote the whole
    // token. "FF8000" gives rgb 0xFF8000 and the opaque entry 0xFFFF8000.
    bool good = token.size() == 6;
    for (char c : token) {
      const int d = HexDigitValue(static_cast<unsigned char>(c));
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
    // A row is a single token, so a blank or '#' inside it cuts it short and is reported as a
    // wrong pixel count.
    if (row.size() != static_cast<std::size_t>(bitmap.Width)) {
      throw EConvertError("Picture row " + std::to_string(y + 1) + " on line " +
                          std::to_string(tokens.Line()) + " has " + std::to_string(row.size()) +
                          " pixels, not " + std::to_string(bitmap.Width));
    }
    for (char c : row) {
      const int d = HexDigitValue(static_cast<unsigned char>(c));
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

TBitmapData BitmapFrom16ColorBytes(std::span<const std::uint8_t> bytes) {
  constexpr std::size_t kHeader = 4 + 16 * 3;
  // The header is 4 + 48 = 52 bytes; checking it first keeps the size and palette reads below
  // within the span.
  if (bytes.size() < kHeader) {
    throw EConvertError("A 16-colour picture needs at least " + std::to_string(kHeader) +
                        " bytes, this one has " + std::to_string(bytes.size()));
  }
  TBitmapData bitmap;
  // The low byte comes first: 0x40 0x01 is 0x0140, or 320.
  bitmap.Width = bytes[0] | (bytes[1] << 8);
  bitmap.Height = bytes[2] | (bytes[3] << 8);
  // An odd width rounds up to a whole byte: 5 pixels take 3 bytes, so a 5 x 2 picture needs 52 + 3
  // * 2 = 58 bytes.
  const std::size_t rowBytes = (static_cast<std::size_t>(bitmap.Width) + 1) / 2;
  const std::size_t expected = kHeader + rowBytes * static_cast<std::size_t>(bitmap.Height);
  // The pixel loops index without checks of their own and rely on this exact match.
  if (bitmap.Width == 0 || bitmap.Height == 0 || bytes.size() != expected) {
    throw EConvertError("A 16-colour picture of " + std::to_string(bitmap.Width) + " x " +
                        std::to_string(bitmap.Height) + " pixels has " + std::to_string(expected) +
                        " bytes, this one has " + std::to_string(bytes.size()));
  }
  std::array<std::uint32_t, 16> palette{};
  for (std::size_t i = 0; i < 16; ++i) {
    palette[i] = 0xFF000000u | (std::uint32_t{bytes[4 + i * 3]} << 16) |
                 (std::uint32_t{bytes[5 + i * 3]} << 8) | bytes[6 + i * 3];
  }
  bitmap.Pixels.reserve(static_cast<std::size_t>(bitmap.Width) *
                        static_cast<std::size_t>(bitmap.Height));
  for (int y = 0; y < bitmap.Height; ++y) {
    const std::uint8_t* row = bytes.data() + kHeader + rowBytes * static_cast<std::size_t>(y);
    for (int x = 0; x < bitmap.Width; ++x) {
      const std::uint8_t pair = row[x / 2];
      // A byte 0x3A yields entry 3 for the even x and entry 10 for the odd x after it.
      bitmap.Pixels.push_back(palette[x % 2 == 0 ? pair >> 4 : pair & 0x0F]);
    }
  }
  return bitmap;
}

std::vector<std::uint8_t> BitmapTo16ColorBytes(const TBitmapData& bitmap) {
  // Each dimension is stored in two bytes, hence the upper limit. Pixels must really hold Width *
  // Height values, as Pixel does not check its index.
  if (bitmap.Width <= 0 || bitmap.Height <= 0 || bitmap.Width > 0xFFFF || bitmap.Height > 0xFFFF) {
    throw EConvertError("A 16-colour picture is 1 to 65535 pixels wide and high");
  }
  std::vector<std::uint32_t> palette;
  // Indices are given out in the order colours are first met, row by row, so a picture read and
  // written again may get a different palette order. The seventeenth distinct colour throws.
  auto indexOf = [&](std::uint32_t argb) {
    for (std::size_t i = 0; i < palette.size(); ++i) {
      if (palette[i] == argb) {
        return static_cast<std::uint8_t>(i);
      }
    }
    if (palette.size() == 16) {
      throw EConvertError("The picture has more than 16 colours");
    }
    palette.push_back(argb);
    return static_cast<std::uint8_t>(palette.size() - 1);
  };
  const std::size_t rowBytes = (static_cast<std::size_t>(bitmap.Width) + 1) / 2;
  std::vector<std::uint8_t> pixels(rowBytes * static_cast<std::size_t>(bitmap.Height));
  for (int y = 0; y < bitmap.Height; ++y) {
    for (int x = 0; x < bitmap.Width; ++x) {
      // The format has no alpha, so pixels that differ only in alpha share one entry and read back
      // opaque.
      const std::uint8_t index = indexOf(bitmap.Pixel(x, y) | 0xFF000000u);
      std::uint8_t& pair =
          pixels[rowBytes * static_cast<std::size_t>(y) + static_cast<std::size_t>(x / 2)];
      // Each step replaces one nibble and keeps the other: indices 3 and 10 make 0x30, then 0x3A.
      // With an odd width the last low nibble stays 0.
      pair = static_cast<std::uint8_t>(x % 2 == 0 ? (pair & 0x0F) | (index << 4)
                                                  : (pair & 0xF0) | index);
    }
  }
  // The format has exactly sixteen entries, so unused ones are filled with opaque black.
  palette.resize(16, 0xFF000000u);
  std::vector<std::uint8_t> bytes;
  bytes.reserve(4 + 48 + pixels.size());
  bytes.push_back(static_cast<std::uint8_t>(bitmap.Width & 0xFF));
  bytes.push_back(static_cast<std::uint8_t>(bitmap.Width >> 8));
  bytes.push_back(static_cast<std::uint8_t>(bitmap.Height & 0xFF));
  bytes.push_back(static_cast<std::uint8_t>(bitmap.Height >> 8));
  for (std::uint32_t argb : palette) {
    bytes.push_back(static_cast<std::uint8_t>((argb >> 16) & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>((argb >> 8) & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(argb & 0xFF));
  }
  bytes.insert(bytes.end(), pixels.begin(), pixels.end());
  return bytes;
}
