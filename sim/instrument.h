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

  // The echo of `bytes` (when echoing), and after the echo of each line's ending the answer
  // to that line. A line may arrive split over any number of calls.
  std::string Receive(std::string_view bytes);

  // A reading sent unasked; it starts on a line of its own.
  std::string UnaskedReading();

  // Forgets a half-received line, for a new peer.
  void Reset();

 private:
  std::string Answer(std::string_view line);
  void Emit(std::string& out, std::string_view bytes);

  bool echo_;
  TMeter meter_;
  std::string line_;
  bool lineTooLong_ = false;
  bool atLineStart_ = true;
};
