// The simulated instrument's behaviour, without any I/O: bytes from the peer in, bytes for
// the peer out.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "meter.h"

class TInstrument {
 public:
  static constexpr std::string_view kIdentification =
      "Quobbin Instruments,QM-100 Simulated Meter,SIM0001,1.0";
  // Longer lines are not kept; their answer is an error.
  static constexpr std::size_t kMaxLine = 256;

  explicit TInstrument(bool echo = true, TMeter meter = TMeter());

  // The echo of `bytes` (when echoing), and after each line's ending the answer to that
  // line. A line ends at CR, LF or CR LF, and may arrive split over any number of calls.
  // The answer to a line ended by a lone CR waits for the next byte (an LF belongs to the
  // same ending) or for Pause().
  std::string Receive(std::string_view bytes);

  // True while Pause() may have an answer to give: a line is under way, or a CR came last.
  bool Waiting() const;
  // The peer has sent nothing for a while. A line ended by CR is answered; so is a line
  // without an ending that holds a known command or came in one piece (as a program
  // writes it), which is what a sender that cannot send a line end does. A person typing
  // slowly at a terminal is not cut off in the middle of a word.
  std::string Pause();

  // A reading sent unasked; it starts on a line of its own.
  std::string UnaskedReading();

  // Forgets a half-received line, for a new peer.
  void Reset();

 private:
  void Take(std::string& out, char c);
  void EndLine(std::string& out);
  std::string Answer(std::string_view line);
  void Emit(std::string& out, std::string_view bytes);

  bool echo_;
  TMeter meter_;
  std::string line_;
  bool lineTooLong_ = false;
  bool crLast_ = false;  // a CR ended the line; its answer waits for what comes next
  int linePieces_ = 0;   // calls of Receive that the line under way arrived in
  bool atLineStart_ = true;
};
