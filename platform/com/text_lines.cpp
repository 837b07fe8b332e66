/*
 * Takes one line off a stream buffer byte by byte, dropping what exceeds the bound but reading on
 * to the LF, so that the next call starts on a fresh line.
 */
#include "text_lines.h"

bool ReadLineAtMost(std::streambuf& in, std::size_t most, std::string& line, bool& cut) {
  line.clear();
  cut = false;
  int c = in.sbumpc();
  if (c == std::char_traits<char>::eof()) {
    return false;
  }
  for (; c != std::char_traits<char>::eof() && c != '\n'; c = in.sbumpc()) {
    if (line.size() < most) {
      line.push_back(static_cast<char>(c));
    } else {
      cut = true;
    }
  }
  return true;
}
