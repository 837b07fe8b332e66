/*
 * Checks the Telnet parser, the escaping and the option negotiation on byte strings in memory,
 * without a socket or a server. The parser tests feed the same bytes in pieces of several sizes
 * and compare the data and a textual form of the events, so a result that depends on where a read
 * happens to end shows up. The negotiation tests play a server's commands straight into
 * TTelnetOptions, bypassing the parser, and compare the bytes the client would send back.
 */
#include "transports/remote/telnet.h"

#include <gtest/gtest.h>

#include <random>

#include "telnet_bytes.h"
#include "transports/remote/telnet_options.h"

namespace connector::telnet {
namespace {

using test::Bytes;

// One line per event, so that a table can say what it expects in a readable form.
std::string Describe(const std::vector<TTelnetEvent>& events) {
  std::string out;
  for (const TTelnetEvent& e : events) {
    switch (e.kind) {
      case TTelnetEvent::TKind::Negotiation:
        out += "neg " + std::to_string(e.code) + " " + std::to_string(e.option);
        break;
      case TTelnetEvent::TKind::Subnegotiation:
        out += "sb " + std::to_string(e.option) + " [";
        for (char c : e.payload) {
          // Where char is signed, the byte 255 would otherwise be printed as -1.
          out += " " + std::to_string(static_cast<std::uint8_t>(c));
        }
        out += " ]";
        break;
      case TTelnetEvent::TKind::Command:
        out += "cmd " + std::to_string(e.code);
        break;
      case TTelnetEvent::TKind::Malformed:
        out += "malformed " + std::to_string(e.option);
        break;
      case TTelnetEvent::TKind::Overlong:
        out += "overlong " + std::to_string(e.option);
        break;
    }
    out += ";";
  }
  return out;
}

// Data and events are collected apart, so a comparison says nothing about their order relative to
// each other.
struct TParse {
  std::string data;
  std::string events;
};

// Feeds `input` in pieces of `piece` bytes (0: all at once).
TParse Parse(std::string_view input, std::size_t piece = 0) {
  // One parser takes all the pieces, so it has to remember a sequence that was cut in the middle.
  TTelnetParser parser;
  TParse r;
  std::vector<TTelnetEvent> events;
  // One more than the input's size gives a single pass, and a step that is never 0, with which the
  // loop would not advance.
  if (piece == 0) {
    piece = input.size() + 1;
  }
  for (std::size_t at = 0; at < input.size(); at += piece) {
    parser.Feed(input.substr(at, piece), &r.data, &events);
  }
  r.events = Describe(events);
  return r;
}

TEST(TelnetParserTest, SeparatesDataCommandsAndSubnegotiationsInAnyPieces) {
  // In the byte lists 255 is IAC, 250 and 240 begin and end a subnegotiation, 251 to 254 are WILL,
  // WONT, DO and DONT, and 44 is the COM port option. So 255 250 44 107 255 255 255 240 is option
  // 44 with the value 107 255: the first pair of 255s is one data byte, and the third belongs to
  // the end mark.
  const struct {
    const char* name;
    std::string input;
    std::string data;
    std::string events;
  } cases[] = {
      {"plain data", "hello\r\n", "hello\r\n", ""},
      {"doubled IAC is one data byte", Bytes({'a', 255, 255, 'b'}), Bytes({'a', 255, 'b'}), ""},
      {"CR NUL stays as it is in binary mode", Bytes({13, 0, 10}), Bytes({13, 0, 10}), ""},
      {"negotiation between data", Bytes({'x', 255, 251, 44, 'y'}), "xy", "neg 251 44;"},
      {"every verb", Bytes({255, 251, 0, 255, 252, 1, 255, 253, 3, 255, 254, 44}), "",
       "neg 251 0;neg 252 1;neg 253 3;neg 254 44;"},
      {"subnegotiation with a doubled IAC in its value",
       Bytes({255, 250, 44, 107, 255, 255, 255, 240, 'z'}), "z", "sb 44 [ 107 255 ];"},
      {"an empty subnegotiation", Bytes({255, 250, 44, 255, 240}), "", "sb 44 [ ];"},
      {"other commands", Bytes({255, 241, 'a', 255, 246, 255, 240}), "a",
       "cmd 241;cmd 246;cmd 240;"},
      {"a command inside a subnegotiation breaks it and still counts",
       Bytes({255, 250, 44, 101, 255, 251, 1, 'd'}), "d", "malformed 44;neg 251 1;"},
      {"data after a broken subnegotiation", Bytes({255, 250, 44, 1, 255, 241, 'q'}), "q",
       "malformed 44;cmd 241;"},
  };
  for (const auto& c : cases) {
    // Pieces of one byte cut every sequence at each possible place; 0 passes the input whole, as
    // the reference.
    for (std::size_t piece : {0, 1, 2, 3}) {
      TParse r = Parse(c.input, piece);
      EXPECT_EQ(r.data, c.data) << c.name << ", pieces of " << piece;
      EXPECT_EQ(r.events, c.events) << c.name << ", pieces of " << piece;
    }
  }
}

TEST(TelnetParserTest, EveryByteValueAndRandomDataSurviveEscaping) {
  std::string all;
  for (int b = 0; b < 256; ++b) {
    all.push_back(static_cast<char>(b));
  }
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 random(2217);
  std::string noise(1 << 20, '\0');
  for (char& c : noise) {
    c = static_cast<char>(random());
  }
  // The worst case for escaping: each byte doubles, so 5000 become 10000, and pieces of 1 or 7
  // bytes cut through pairs.
  std::string iacs(5000, '\xff');
  for (const std::string* data : {&all, &noise, &iacs}) {
    std::string wire = EscapeIac(*data);
    // Each 0xff adds exactly one byte; the 256 different values take 257 on the wire.
    EXPECT_EQ(wire.size(), data->size() + std::count(data->begin(), data->end(), '\xff'));
    for (std::size_t piece : {0, 1, 7, 4096}) {
      TParse r = Parse(wire, piece);
      EXPECT_EQ(r.data, *data) << "pieces of " << piece;
      // An event here would mean that a data byte was taken for a command.
      EXPECT_EQ(r.events, "");
    }
  }
}

TEST(TelnetParserTest, AnEndlessSubnegotiationIsReportedOnceAndHoldsNoMemory) {
  // There is no IAC SE at the end, so the parser stays inside the subnegotiation through all the
  // pieces.
  std::string endless = Bytes({255, 250, 44}) + std::string(1 << 20, 'A');
  TTelnetParser parser;
  std::string data;
  std::vector<TTelnetEvent> events;
  for (std::size_t at = 0; at < endless.size(); at += 4096) {
    parser.Feed(std::string_view(endless).substr(at, 4096), &data, &events);
  }
  // The pieces that follow the report must neither repeat it nor let the discarded bytes through
  // as data.
  EXPECT_EQ(Describe(events), "overlong 44;");
  EXPECT_EQ(data, "");
  // Its end brings the data back.
  parser.Feed(Bytes({255, 240, 'o', 'k'}), &data, &events);
  EXPECT_EQ(data, "ok");

  // A subnegotiation of the longest length allowed still arrives whole.
  std::string longest =
      Bytes({255, 250, 44}) + std::string(kMaxSubnegotiation, 'B') + Bytes({255, 240});
  // The limit is inclusive and counts the value alone, without the option byte. 66 is 'B', and
  // rfind from position 0 tests for a prefix.
  std::string seen = Parse(longest).events;
  EXPECT_EQ(seen.rfind("sb 44 [ 66 66", 0), 0u) << seen;
  EXPECT_EQ(seen.find("overlong"), std::string::npos);
}

TEST(TelnetParserTest, WritesRequestsWithTheirValuesEscaped) {
  std::string out;
  AppendNegotiation(&out, kWill, kOptionComPort);
  AppendSubnegotiation(&out, kOptionComPort, Bytes({1, 0, 0, 255, 0}));
  // Only the 255 inside the value is doubled; those that open the commands and the end mark stay
  // single.
  EXPECT_EQ(out, Bytes({255, 251, 44, 255, 250, 44, 1, 0, 0, 255, 255, 0, 255, 240}));
}

// Negotiation: the server's side of each script, the client's answers and the outcome.
struct TScript {
  const char* name;
  std::string server;
  std::string answers;
  // True only if binary transmission and the COM port option are both agreed at the end of the
  // script.
  bool agreed;
  // What Refused() must return. A script can end without agreement and still expect no refusal
  // here, as when only go-ahead was discussed.
  const char* refused;
};

TEST(TelnetOptionsTest, AnswersWhatServersSayWithoutLoopsOrFloods) {
  // DO 0, WILL 0 and DO 44 accept exactly what the greeting asks for, so they need no answer;
  // answering an acceptance could set off an endless exchange.
  const std::string agree = Bytes({255, 253, 0, 255, 251, 0, 255, 253, 44});
  const TScript scripts[] = {
      {"a server that asks for everything itself (as ser2net does)",
       Bytes({255, 251, 3,   255, 253, 3,   255, 251, 1,   255, 254,
              1,   255, 253, 0,   255, 251, 0,   255, 253, 44}),
       // SGA taken both ways, echo refused; binary and the option were asked for already.
       Bytes({255, 253, 3, 255, 251, 3, 255, 254, 1}), true, ""},
      {"a server that offers the option instead of taking it (as pyserial does)",
       Bytes({255, 251, 1, 255, 251, 3, 255, 253, 0, 255, 251, 44, 255, 251, 0}),
       Bytes({255, 254, 1, 255, 253, 3, 255, 253, 44}), true, ""},
      {"the answers alone", agree, "", true, ""},
      {"a request for what is agreed is not answered", agree + agree + agree, "", true, ""},
      {"refuses the option", Bytes({255, 253, 0, 255, 251, 0, 255, 254, 44}), "", false,
       "refused the COM port option"},
      {"refuses binary from itself", Bytes({255, 252, 0}), "", false,
       "refused binary transmission from the server"},
      {"withdraws binary to itself after agreeing", agree + Bytes({255, 254, 0}),
       Bytes({255, 252, 0}), false, "withdrew binary transmission to the server"},
      {"goes back and forth on go-ahead", Bytes({255, 251, 3, 255, 252, 3, 255, 251, 3}),
       Bytes({255, 253, 3, 255, 254, 3, 255, 253, 3}), false, ""},
      {"ends what it never began", Bytes({255, 252, 5, 255, 254, 24}), "", false, ""},
  };
  for (const TScript& s : scripts) {
    TTelnetOptions options;
    std::string greeting = options.Greeting();
    // WILL 0, DO 0 and WILL 44: binary in both directions and the COM port option. The greeting
    // comes before the server's commands because the expected answers leave out whatever it
    // already requested.
    EXPECT_EQ(greeting, Bytes({255, 251, 0, 255, 253, 0, 255, 251, 44}));
    std::string answers;
    // Scripts consist of whole three-byte commands: IAC, which is skipped, then the verb and the
    // option. Writing the bound as i + 2 avoids subtracting from an unsigned size.
    for (std::size_t i = 0; i + 2 < s.server.size(); i += 3) {
      options.Receive(static_cast<std::uint8_t>(s.server[i + 1]),
                      static_cast<std::uint8_t>(s.server[i + 2]), &answers);
    }
    EXPECT_EQ(answers, s.answers) << s.name;
    EXPECT_EQ(options.BinaryAgreed() && options.ComPortAgreed(), s.agreed) << s.name;
    EXPECT_EQ(options.Refused(), s.refused) << s.name;
  }
}

TEST(TelnetOptionsTest, AFloodOfRequestsGetsOneRefusalPerOption) {
  TTelnetOptions options;
  options.Greeting();
  std::string answers;
  for (int round = 0; round < 1000; ++round) {
    // Options 4 to 43 leave out those the client accepts in the scripts above: 0, 3 and 44.
    for (int option = 4; option < 44; ++option) {
      options.Receive(kWill, static_cast<std::uint8_t>(option), &answers);
      options.Receive(kDo, static_cast<std::uint8_t>(option), &answers);
    }
  }
  // 80000 requests get 40 options times 2 verbs times 3 bytes, 240 bytes in all; the repeats in
  // later rounds add nothing.
  EXPECT_EQ(answers.size(), 40u * 2 * 3);
  // WILL 4 is answered with DONT 4, and DO 4 with WONT 4.
  EXPECT_EQ(answers.substr(0, 6), Bytes({255, 254, 4, 255, 252, 4}));
  // The flood never replied to the greeting, so all three of its requests are still open.
  EXPECT_EQ(options.Missing(),
            "the COM port option, binary transmission to the server, binary transmission from "
            "the server");
}

}  // namespace
}  // namespace connector::telnet
