// The measured quantity of the simulated instrument: a voltage that drifts slowly with a
// little noise on it, so that every reading differs from the one before.
#pragma once

#include <cstdint>
#include <string>

class TMeter {
 public:
  explicit TMeter(std::uint32_t seed = 0x5eed);

  // The next reading as the instrument writes it, e.g. "+5.0312 V".
  std::string Next();

 private:
  double Noise();

  std::uint32_t state_;
  std::uint64_t count_ = 0;
  std::string last_;
};
