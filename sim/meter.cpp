#include "meter.h"

#include <cmath>
#include <cstdio>

TMeter::TMeter(std::uint32_t seed) : state_(seed == 0 ? 1 : seed) {}

double TMeter::Noise() {
  // xorshift32: enough for a believable jitter, and the same sequence for the same seed.
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return static_cast<double>(state_) / 4294967295.0 - 0.5;
}

std::string TMeter::Next() {
  double volts = 5.0 + 0.4 * std::sin(0.3 * static_cast<double>(count_++)) + 0.04 * Noise();
  char text[32];
  std::snprintf(text, sizeof text, "%+.4f V", volts);
  if (last_ == text) {
    std::snprintf(text, sizeof text, "%+.4f V", volts + 0.0001);
  }
  last_ = text;
  return last_;
}
