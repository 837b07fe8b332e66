/*
 * Turns a stream of bytes into command lines and produces echo and answers as text for the caller
 * to send. Receive() feeds Take() byte by byte, Take() gathers line_ and calls EndLine() at an
 * ending, and EndLine() gets the reply from Answer(). Pause() ends a line that no further byte has
 * completed. Output goes through Emit(), which tracks whether the peer's cursor is at the start of
 * a line.
 */
#include "instrument.h"

namespace {

constexpr std::string_view kEnd = "\r\n";
constexpr std::string_view kCommands[] = {"*IDN?", "MEAS?", "HELP?"};

std::string_view Trim(std::string_view text) {
  constexpr std::string_view kBlanks = " \t";
  size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) {
    return {};
  }
  size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

// Ignores case for ASCII letters in `text` only, so `command` must be given in capitals.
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

bool IsCommand(std::string_view text) {
  for (std::string_view command : kCommands) {
    if (SameCommand(Trim(text), command)) {
      return true;
    }
  }
  return false;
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
  const bool lineUnderWay = !line_.empty() || lineTooLong_;
  for (char c : bytes) {
    Take(out, c);
  }
  if (!line_.empty() || lineTooLong_) {
    // A line that began before this call and goes on in it has come in more pieces.
    linePieces_ = lineUnderWay && linePieces_ > 0 ? linePieces_ + 1 : 1;
  }
  return out;
}

void TInstrument::Take(std::string& out, char c) {
  if (crLast_) {
    crLast_ = false;
    // The LF is echoed before the answer, so the answer to "MEAS?\r\n" follows directly on a fresh
    // line. Any other byte first ends the old line and is then handled below as the start of the
    // next.
    if (c == '\n') {
      if (echo_) {
        Emit(out, "\n");
      }
      EndLine(out);
      return;
    }
    EndLine(out);
  }
  if (echo_) {
    Emit(out, std::string_view(&c, 1));
  }
  if (c == '\r') {
    crLast_ = true;
  } else if (c == '\n') {
    EndLine(out);
  } else if (line_.size() == kMaxLine) {
    // A line of exactly 256 characters is kept; the 257th drops it, and what follows is ignored up
    // to the line's ending.
    lineTooLong_ = true;
    line_.clear();
  } else if (!lineTooLong_) {
    line_ += c;
  }
}

void TInstrument::EndLine(std::string& out) {
  // Trim() returns a view into line_, so the answer must be made before line_ is cleared. A blank
  // line gives an empty answer and sends nothing.
  std::string answer = lineTooLong_ ? "ERROR line too long" : Answer(Trim(line_));
  line_.clear();
  lineTooLong_ = false;
  linePieces_ = 0;
  if (!answer.empty()) {
    // The echo of a line ended by CR alone, or by a pause, leaves the peer's cursor on it.
    if (!atLineStart_) {
      Emit(out, kEnd);
    }
    Emit(out, answer + std::string(kEnd));
  }
}

bool TInstrument::Waiting() const {
  return crLast_ || !line_.empty() || lineTooLong_;
}

std::string TInstrument::Pause() {
  std::string out;
  if (crLast_) {
    crLast_ = false;
    EndLine(out);
  } else if ((!line_.empty() || lineTooLong_) && (linePieces_ == 1 || IsCommand(line_))) {
    EndLine(out);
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

// Leaves line_ alone, so a command half typed when the reading goes out can still be completed.
std::string TInstrument::UnaskedReading() {
  std::string out;
  if (!atLineStart_) {
    Emit(out, kEnd);
  }
  Emit(out, meter_.Next() + std::string(kEnd));
  return out;
}

// meter_ is not reset, so a new peer carries on from the readings already taken.
void TInstrument::Reset() {
  line_.clear();
  lineTooLong_ = false;
  crLast_ = false;
  linePieces_ = 0;
  atLineStart_ = true;
}
