#include "transports/remote/telnet.h"

namespace connector::telnet {

namespace {

bool IsVerb(std::uint8_t byte) {
  return byte == kWill || byte == kWont || byte == kDo || byte == kDont;
}

}  // namespace

void TTelnetParser::Feed(std::string_view input, std::string* data,
                         std::vector<TTelnetEvent>* events) {
  for (char c : input) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (state_ == TState::Data || state_ == TState::Iac || state_ == TState::Verb) {
      InData(byte, data, events);
    } else {
      InSubnegotiation(byte, data, events);
    }
  }
}

void TTelnetParser::InData(std::uint8_t byte, std::string* data,
                           std::vector<TTelnetEvent>* events) {
  switch (state_) {
    case TState::Data:
      if (byte == kIac) {
        state_ = TState::Iac;
      } else {
        data->push_back(static_cast<char>(byte));
      }
      return;
    case TState::Iac:
      if (byte == kIac) {
        data->push_back(static_cast<char>(byte));
        state_ = TState::Data;
      } else if (IsVerb(byte)) {
        verb_ = byte;
        state_ = TState::Verb;
      } else if (byte == kSb) {
        state_ = TState::SbOption;
      } else {
        // SE outside a subnegotiation is a command like any other, and ignored as one.
        events->push_back({TTelnetEvent::TKind::Command, byte, 0, {}, data->size()});
        state_ = TState::Data;
      }
      return;
    case TState::Verb:
      events->push_back({TTelnetEvent::TKind::Negotiation, verb_, byte, {}, data->size()});
      state_ = TState::Data;
      return;
    default:
      return;
  }
}

void TTelnetParser::InSubnegotiation(std::uint8_t byte, std::string* data,
                                     std::vector<TTelnetEvent>* events) {
  switch (state_) {
    case TState::SbOption:
      option_ = byte;
      payload_.clear();
      state_ = TState::Sb;
      return;
    case TState::Sb:
      if (byte == kIac) {
        state_ = TState::SbIac;
        return;
      }
      break;
    case TState::SbIac:
      if (byte == kSe) {
        events->push_back(
            {TTelnetEvent::TKind::Subnegotiation, 0, option_, std::move(payload_), data->size()});
        payload_.clear();
        state_ = TState::Data;
        return;
      }
      if (byte != kIac) {
        // IAC and a command inside a subnegotiation: the sender lost track. Report the
        // broken subnegotiation and take the command as the start of what follows.
        events->push_back({TTelnetEvent::TKind::Malformed, 0, option_, {}, data->size()});
        payload_.clear();
        state_ = TState::Iac;
        InData(byte, data, events);
        return;
      }
      state_ = TState::Sb;
      break;
    case TState::SkipSb:
      state_ = byte == kIac ? TState::SkipSbIac : TState::SkipSb;
      return;
    case TState::SkipSbIac:
      state_ = byte == kSe ? TState::Data : TState::SkipSb;
      return;
    default:
      return;
  }
  if (payload_.size() == kMaxSubnegotiation) {
    events->push_back({TTelnetEvent::TKind::Overlong, 0, option_, {}, data->size()});
    payload_.clear();
    payload_.shrink_to_fit();
    state_ = TState::SkipSb;
    return;
  }
  payload_.push_back(static_cast<char>(byte));
}

std::string EscapeIac(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 64 + 1);
  for (char c : bytes) {
    out.push_back(c);
    if (static_cast<std::uint8_t>(c) == kIac) {
      out.push_back(c);
    }
  }
  return out;
}

void AppendNegotiation(std::string* out, std::uint8_t verb, std::uint8_t option) {
  out->push_back(static_cast<char>(kIac));
  out->push_back(static_cast<char>(verb));
  out->push_back(static_cast<char>(option));
}

void AppendSubnegotiation(std::string* out, std::uint8_t option, std::string_view payload) {
  out->push_back(static_cast<char>(kIac));
  out->push_back(static_cast<char>(kSb));
  out->push_back(static_cast<char>(option));
  *out += EscapeIac(payload);
  out->push_back(static_cast<char>(kIac));
  out->push_back(static_cast<char>(kSe));
}

}  // namespace connector::telnet
