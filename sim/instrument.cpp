#include "instrument.h"

namespace {

constexpr std::string_view kEnd = "\r\n";

std::string_view Trim(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r";
  size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) {
    return {};
  }
  size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

bool SameCommand(std::string_view text, std::string_view command) {
  if (text.size() != command.size()) {
    return false;
  }
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
    if (c != command[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace

TInstrument::TInstrument(bool echo, TMeter meter) : echo_(echo), meter_(std::move(meter)) {}

void TInstrument::Emit(std::string& out, std::string_view bytes) {
  if (!bytes.empty()) {
    out += bytes;
    atLineStart_ = bytes.back() == '\n';
  }
}

std::string TInstrument::Receive(std::string_view bytes) {
  std::string out;
  while (!bytes.empty()) {
    size_t lf = bytes.find('\n');
    std::string_view piece = bytes.substr(0, lf == std::string_view::npos ? bytes.size() : lf + 1);
    bytes.remove_prefix(piece.size());
    if (echo_) {
      Emit(out, piece);
    }
    std::string_view content = piece.back() == '\n' ? piece.substr(0, piece.size() - 1) : piece;
    if (line_.size() + content.size() > kMaxLine) {
      lineTooLong_ = true;
      line_.clear();
    } else if (!lineTooLong_) {
      line_ += content;
    }
    if (piece.back() == '\n') {
      std::string answer = lineTooLong_ ? "ERROR line too long" : Answer(Trim(line_));
      line_.clear();
      lineTooLong_ = false;
      if (!answer.empty()) {
        Emit(out, answer + std::string(kEnd));
      }
    }
  }
  return out;
}

std::string TInstrument::Answer(std::string_view line) {
  if (line.empty()) {
    return {};
  }
  if (SameCommand(line, "*IDN?")) {
    return std::string(kIdentification);
  }
  if (SameCommand(line, "MEAS?")) {
    return meter_.Next();
  }
  if (SameCommand(line, "HELP?")) {
    return "Commands: *IDN? MEAS? HELP?";
  }
  return "ERROR unknown command: " + std::string(line);
}

std::string TInstrument::UnaskedReading() {
  std::string out;
  if (!atLineStart_) {
    Emit(out, kEnd);
  }
  Emit(out, meter_.Next() + std::string(kEnd));
  return out;
}

void TInstrument::Reset() {
  line_.clear();
  lineTooLong_ = false;
  atLineStart_ = true;
}
