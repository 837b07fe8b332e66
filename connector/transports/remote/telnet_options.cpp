#include "transports/remote/telnet_options.h"

#include "transports/remote/telnet.h"

namespace connector::telnet {

namespace {

bool Accepted(std::uint8_t option) {
  return option == kOptionBinary || option == kOptionComPort || option == kOptionSuppressGoAhead;
}

const char* Name(std::uint8_t option, bool mine) {
  if (option == kOptionComPort) {
    return "the COM port option";
  }
  return mine ? "binary transmission to the server" : "binary transmission from the server";
}

}  // namespace

std::string TTelnetOptions::Greeting() {
  std::string out;
  us_.state[kOptionBinary] = TState::Asked;
  them_.state[kOptionBinary] = TState::Asked;
  us_.state[kOptionComPort] = TState::Asked;
  AppendNegotiation(&out, kWill, kOptionBinary);
  AppendNegotiation(&out, kDo, kOptionBinary);
  AppendNegotiation(&out, kWill, kOptionComPort);
  return out;
}

bool TTelnetOptions::BinaryAgreed() const {
  return us_.state[kOptionBinary] == TState::Yes && them_.state[kOptionBinary] == TState::Yes;
}

bool TTelnetOptions::ComPortAgreed() const {
  return us_.state[kOptionComPort] == TState::Yes || them_.state[kOptionComPort] == TState::Yes;
}

std::string TTelnetOptions::Missing() const {
  std::string missing;
  auto add = [&](bool agreed, const char* what) {
    if (!agreed) {
      missing += (missing.empty() ? "" : ", ") + std::string(what);
    }
  };
  add(ComPortAgreed(), Name(kOptionComPort, true));
  add(us_.state[kOptionBinary] == TState::Yes, Name(kOptionBinary, true));
  add(them_.state[kOptionBinary] == TState::Yes, Name(kOptionBinary, false));
  return missing;
}

void TTelnetOptions::Receive(std::uint8_t verb, std::uint8_t option, std::string* reply) {
  switch (verb) {
    case kWill:
      Offered(them_, false, option, reply);
      break;
    case kDo:
      Offered(us_, true, option, reply);
      break;
    case kWont:
      Withdrawn(them_, false, option, reply);
      break;
    case kDont:
      Withdrawn(us_, true, option, reply);
      break;
    default:
      break;
  }
}

void TTelnetOptions::Offered(TSide& side, bool mine, std::uint8_t option, std::string* reply) {
  TState& state = side.state[option];
  if (state == TState::Yes) {
    return;
  }
  if (state == TState::Asked) {
    state = TState::Yes;  // the answer to our request
    return;
  }
  if (Accepted(option)) {
    state = TState::Yes;
    AppendNegotiation(reply, mine ? kWill : kDo, option);
  } else if (!side.refused[option]) {
    side.refused[option] = true;
    AppendNegotiation(reply, mine ? kWont : kDont, option);
  }
}

void TTelnetOptions::Withdrawn(TSide& side, bool mine, std::uint8_t option, std::string* reply) {
  TState& state = side.state[option];
  if (state == TState::No) {
    return;
  }
  const bool wasAgreed = option == kOptionComPort ? ComPortAgreed() : state == TState::Yes;
  if (state == TState::Yes) {
    AppendNegotiation(reply, mine ? kWont : kDont, option);  // a party must confirm the end
  }
  state = TState::No;
  if (option == kOptionComPort && ComPortAgreed()) {
    return;  // the other side still has it
  }
  NoteRequired(option, mine, wasAgreed);
}

void TTelnetOptions::NoteRequired(std::uint8_t option, bool mine, bool wasAgreed) {
  if ((option != kOptionBinary && option != kOptionComPort) || !refused_.empty()) {
    return;
  }
  refused_ = std::string(wasAgreed ? "withdrew " : "refused ") + Name(option, mine);
}

}  // namespace connector::telnet
