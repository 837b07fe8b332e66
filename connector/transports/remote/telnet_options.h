// The client's side of Telnet option negotiation for a remote serial port: binary
// transmission both ways and the COM port option are asked for and required, the server's
// offer to suppress go-ahead is taken, everything else is refused. Following RFC 854, a
// request for a state an option is already in is not answered, and an answer is never
// answered again, so no exchange can loop; a refused option is refused once, so a server
// that repeats a request gets no stream of refusals back.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>

namespace connector::telnet {

class TTelnetOptions {
 public:
  // What the client says first: WILL and DO binary transmission, WILL COM port option.
  std::string Greeting();
  // Takes one WILL, WONT, DO or DONT from the server and appends the answer owed to *reply.
  void Receive(std::uint8_t verb, std::uint8_t option, std::string* reply);

  bool BinaryAgreed() const;
  // Either side agreed: servers differ in which one they answer.
  bool ComPortAgreed() const;
  // What the server refused or withdrew of what is required ("binary transmission to the
  // server", "the COM port option"), or empty.
  const std::string& Refused() const { return refused_; }
  // What is still missing of what is required, for a text when no answer came.
  std::string Missing() const;

 private:
  enum class TState : std::uint8_t { No, Asked, Yes };
  struct TSide {
    TState state[256] = {};
    std::bitset<256> refused;
  };

  // `mine`: the option on the client's side (DO/DONT from the server), else the server's.
  void Offered(TSide& side, bool mine, std::uint8_t option, std::string* reply);
  void Withdrawn(TSide& side, bool mine, std::uint8_t option, std::string* reply);
  void NoteRequired(std::uint8_t option, bool mine, bool wasAgreed);

  TSide us_;
  TSide them_;
  std::string refused_;
};

}  // namespace connector::telnet
