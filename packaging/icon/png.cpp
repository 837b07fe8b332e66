/*
 * Builds a PNG in memory as a signature followed by three chunks: header, image data and end mark.
 * The pixels become unfiltered rows, the rows are wrapped in a zlib stream without compression,
 * and each chunk is framed with its length and checksum. Two checksums are involved: Adler-32 over
 * the raw rows inside the stream, CRC-32 over each chunk.
 */
#include "png.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace packaging {

namespace {

using TBytes = std::vector<std::uint8_t>;

void PutBigEndian32(TBytes& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(static_cast<std::uint8_t>(value >> shift));
  }
}

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
  // Built once, on the first call: entry n holds the result of eight single-bit steps on n, so the
  // loop below needs one lookup per byte.
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) {
        c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      }
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  }
  return crc ^ 0xFFFFFFFFu;
}

std::uint32_t Adler32(const TBytes& data) {
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (std::uint8_t byte : data) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  return b << 16 | a;
}

void PutChunk(TBytes& out, std::string_view type, const TBytes& data) {
  PutBigEndian32(out, static_cast<std::uint32_t>(data.size()));
  // An offset, not a pointer, because the inserts may move the buffer. It is taken after the
  // length field, since the CRC covers the type and the data but not the length.
  const std::size_t start = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  PutBigEndian32(out, Crc32(out.data() + start, out.size() - start));
}

// The rows as PNG filters them: a filter byte (0, none) and then R, G, B, A per pixel.
TBytes Scanlines(const TBitmapData& picture) {
  TBytes raw;
  raw.reserve(static_cast<std::size_t>(picture.Height) *
              (1 + 4 * static_cast<std::size_t>(picture.Width)));
  for (int y = 0; y < picture.Height; ++y) {
    raw.push_back(0);
    for (int x = 0; x < picture.Width; ++x) {
      const std::uint32_t pixel = picture.Pixel(x, y);
      // Reorders a pixel from alpha-first to R, G, B, A: 0x80FF0000 is written as FF 00 00 80.
      for (int shift : {16, 8, 0, 24}) {
        raw.push_back(static_cast<std::uint8_t>(pixel >> shift));
      }
    }
  }
  return raw;
}

// A zlib stream of stored deflate blocks, at most 65535 bytes each.
TBytes StoredZlib(const TBytes& raw) {
  TBytes out = {0x78, 0x01};
  std::size_t offset = 0;
  // Tested at the end so that empty input still yields one final block. 70000 bytes give a block
  // of 65535 marked 0 and one of 4465 marked 1.
  do {
    const std::size_t length = std::min<std::size_t>(raw.size() - offset, 65535);
    const bool last = offset + length == raw.size();
    out.push_back(last ? 1 : 0);
    // Length and its complement go low byte first, unlike the big-endian checksum after the last
    // block.
    out.push_back(static_cast<std::uint8_t>(length));
    out.push_back(static_cast<std::uint8_t>(length >> 8));
    out.push_back(static_cast<std::uint8_t>(~length));
    out.push_back(static_cast<std::uint8_t>(~length >> 8));
    out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(offset),
               raw.begin() + static_cast<std::ptrdiff_t>(offset + length));
    offset += length;
  } while (offset < raw.size());
  PutBigEndian32(out, Adler32(raw));
  return out;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const TBitmapData& picture) {
  TBytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  TBytes header;
  PutBigEndian32(header, static_cast<std::uint32_t>(picture.Width));
  PutBigEndian32(header, static_cast<std::uint32_t>(picture.Height));
  // 8 bits per channel, colour type 6 (RGBA), deflate, adaptive filtering, no interlace.
  header.insert(header.end(), {8, 6, 0, 0, 0});
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", StoredZlib(Scanlines(picture)));
  PutChunk(png, "IEND", {});
  return png;
}

}  // namespace packaging
