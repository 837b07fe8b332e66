/*
 * Feeds TInstrument bytes in chunks and checks what it sends back: the echo, the answers to
 * commands and the error lines. Receive answers lines as they end, Pause answers what is waiting
 * once the input falls silent, and UnaskedReading puts a reading in between. The instrument keeps
 * an unfinished line from one call to the next, so the order of the calls matters in each test.
 * Two tables hold the cases for Receive and for Pause, and the tests after them cover readings and
 * Reset.
 */
#include "instrument.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

const std::string kIdn = std::string(TInstrument::kIdentification) + "\r\n";
// A sign, one digit, four decimals and the unit, such as "+5.0012 V", with the line end included.
const std::regex kReadingLine(R"([+-]\d\.\d{4} V\r\n)");

// One conversation with a single instrument. outputs[i] is exactly what chunks[i] must bring back,
// empty when nothing is due yet.
struct TExchange {
  const char* name;
  bool echo;
  // Chunks as they arrive, and the output expected after each one.
  std::vector<std::string> chunks;
  std::vector<std::string> outputs;
};

// gtest calls this to show a parameter, so a failure gives the case's name instead of its raw
// bytes.
void PrintTo(const TExchange& exchange, std::ostream* os) {
  *os << exchange.name;
}

class InstrumentExchange : public testing::TestWithParam<TExchange> {};

TEST_P(InstrumentExchange, AnswersEachChunkAsExpected) {
  const TExchange& exchange = GetParam();
  TInstrument instrument(exchange.echo);
  // Stops a badly written case here, before the loop could read past the end of the shorter list.
  ASSERT_EQ(exchange.chunks.size(), exchange.outputs.size());
  for (size_t i = 0; i < exchange.chunks.size(); ++i) {
    EXPECT_EQ(instrument.Receive(exchange.chunks[i]), exchange.outputs[i]) << "chunk " << i;
  }
}

// One byte over the longest line that is still read; the case with exactly kMaxLine bytes covers
// the other side of the limit.
const std::string kLong(TInstrument::kMaxLine + 1, 'a');

// With echo on, each output is the input itself with answers placed after the line ends. In
// "*IDN?\rHELP?\r\n" the H shows that no LF follows the CR, so a "\r\n" and the answer come before
// the H is echoed. In "*IDN?\n\r\n" the LF ends the command at once and the "\r\n" after it is an
// empty line without an answer. The byte case gives its length of 5 because a zero byte would
// otherwise end the string.
INSTANTIATE_TEST_SUITE_P(
    Lines, InstrumentExchange,
    testing::Values(
        TExchange{"IdnWithCrLf", true, {"*IDN?\r\n"}, {"*IDN?\r\n" + kIdn}},
        TExchange{"IdnWithLfAlone", true, {"*IDN?\n"}, {"*IDN?\n" + kIdn}},
        TExchange{"LowerCaseAndBlanks", true, {" \t*idn? \r\n"}, {" \t*idn? \r\n" + kIdn}},
        TExchange{
            "SplitAnywhere", true, {"*I", "DN", "?\r", "\n"}, {"*I", "DN", "?\r", "\n" + kIdn}},
        TExchange{"TwoCommandsInOneChunk",
                  true,
                  {"*IDN?\r\nHELP?\r\n"},
                  {"*IDN?\r\n" + kIdn + "HELP?\r\nCommands: *IDN? MEAS? HELP?\r\n"}},
        TExchange{"EmptyLinesGetNoAnswer", true, {"\r\n\n  \r\n"}, {"\r\n\n  \r\n"}},
        TExchange{"UnknownCommandNamed",
                  true,
                  {"volt 3\r\n"},
                  {"volt 3\r\nERROR unknown command: volt 3\r\n"}},
        TExchange{"NoLineEndNoAnswer", true, {"*IDN?"}, {"*IDN?"}},
        // The answer to a line ended by CR waits for an LF that belongs to the same ending.
        TExchange{"LoneCrWaitsForWhatFollows", true, {"*IDN?\r"}, {"*IDN?\r"}},
        TExchange{"CrThenLfIsOneEnding", true, {"*IDN?\r", "\n"}, {"*IDN?\r", "\n" + kIdn}},
        TExchange{"CrAloneEndsTheLine",
                  true,
                  {"*IDN?\rHELP?\r\n"},
                  {"*IDN?\r\r\n" + kIdn + "HELP?\r\nCommands: *IDN? MEAS? HELP?\r\n"}},
        TExchange{"LfCrIsTwoEndings", true, {"*IDN?\n\r\n"}, {"*IDN?\n" + kIdn + "\r\n"}},
        TExchange{"BytesEchoedUnchanged",
                  true,
                  {std::string("\0\xff\x1b\xc3\xa9", 5)},
                  {std::string("\0\xff\x1b\xc3\xa9", 5)}},
        TExchange{"TooLongLineRefusedThenNextAnswered",
                  true,
                  {kLong, "\r\n*IDN?\r\n"},
                  {kLong, "\r\nERROR line too long\r\n*IDN?\r\n" + kIdn}},
        TExchange{"TooLongAcrossChunks",
                  true,
                  {std::string(200, 'b'), std::string(200, 'b'), "\n"},
                  {std::string(200, 'b'), std::string(200, 'b'), "\nERROR line too long\r\n"}},
        TExchange{"LongestLineStillRead",
                  true,
                  {std::string(TInstrument::kMaxLine, 'c') + "\n"},
                  {std::string(TInstrument::kMaxLine, 'c') +
                   "\nERROR unknown command: " + std::string(TInstrument::kMaxLine, 'c') + "\r\n"}},
        TExchange{"NoEchoAnswersOnly", false, {"*ID", "N?\r\n", "x"}, {"", kIdn, ""}}),
    [](const testing::TestParamInfo<TExchange>& info) { return std::string(info.param.name); });

// What a pause in the input answers: each case sends its chunks, then pauses.
struct TPauseCase {
  const char* name;
  bool echo;
  std::vector<std::string> chunks;
  // Only what the pause adds; the echo has already been returned by Receive.
  std::string afterPause;
};

void PrintTo(const TPauseCase& c, std::ostream* os) {
  *os << c.name;
}

class InstrumentPause : public testing::TestWithParam<TPauseCase> {};

TEST_P(InstrumentPause, AnswersWhatThePauseEnds) {
  const TPauseCase& c = GetParam();
  TInstrument instrument(c.echo);
  for (const std::string& chunk : c.chunks) {
    instrument.Receive(chunk);
  }
  // Asked before Pause, because Pause answers the waiting line and so uses it up.
  EXPECT_EQ(instrument.Waiting(), !c.afterPause.empty());
  EXPECT_EQ(instrument.Pause(), c.afterPause);
  // Once answered, a second pause has nothing more to say.
  EXPECT_EQ(instrument.Pause(), "");
}

// With echo on, the answer starts with "\r\n" because the echoed command still stands on the
// current line; without echo there is nothing to step away from. Text that came in one piece is
// answered even when it is unknown, as "volt 3" shows, and "*IDN?" is answered even when it came
// key by key.
INSTANTIATE_TEST_SUITE_P(
    Pauses, InstrumentPause,
    testing::Values(
        // The window's write field cannot send a line end.
        TPauseCase{"CommandWithoutLineEnd", true, {"*IDN?"}, "\r\n" + kIdn},
        TPauseCase{"CommandWithoutEcho", false, {"*IDN?"}, kIdn},
        TPauseCase{"CommandTypedKeyByKey", true, {"*", "I", "D", "N", "?"}, "\r\n" + kIdn},
        TPauseCase{
            "UnknownTextInOnePiece", true, {"volt 3"}, "\r\nERROR unknown command: volt 3\r\n"},
        TPauseCase{"LineEndedByCr", true, {"HELP?\r"}, "\r\nCommands: *IDN? MEAS? HELP?\r\n"},
        TPauseCase{"WholeLineAfterAnEndedOne",
                   true,
                   {"*IDN?\r\nvolt"},
                   "\r\nERROR unknown command: volt\r\n"},
        TPauseCase{"TooLongInOnePiece",
                   true,
                   {std::string(TInstrument::kMaxLine + 1, 'a')},
                   "\r\nERROR line too long\r\n"}),
    [](const testing::TestParamInfo<TPauseCase>& info) { return std::string(info.param.name); });

// "MEA" came in two pieces and is no command, so it is waiting and yet the pause answers nothing.
// The letters stay, and "S?" completes them to MEAS?.
TEST(Instrument, APauseInTheMiddleOfAWordTypedSlowlyEndsNothing) {
  TInstrument instrument(true);
  instrument.Receive("ME");
  instrument.Receive("A");
  EXPECT_TRUE(instrument.Waiting());
  EXPECT_EQ(instrument.Pause(), "");
  // Compares the echo only, since the reading after it changes from call to call.
  EXPECT_EQ(instrument.Receive("S?\r\n").substr(0, 4), "S?\r\n");
  EXPECT_FALSE(instrument.Waiting());
  // Nor does a pause after a finished line.
  EXPECT_EQ(instrument.Pause(), "");
}

TEST(Instrument, MeasAnswersAChangingReading) {
  TInstrument instrument(false);
  std::string first = instrument.Receive("MEAS?\r\n");
  std::string second = instrument.Receive("meas?\n");
  EXPECT_TRUE(std::regex_match(first, kReadingLine)) << first;
  EXPECT_TRUE(std::regex_match(second, kReadingLine)) << second;
  EXPECT_NE(first, second);
}

// A line break comes first only while an echoed half line is standing. After "*ID" the reading
// begins with "\r\n"; before any input, and again after the finished answer, it begins with its
// sign.
TEST(Instrument, UnaskedReadingStartsOnALineOfItsOwn) {
  TInstrument instrument(true);
  EXPECT_TRUE(std::regex_match(instrument.UnaskedReading(), kReadingLine));
  instrument.Receive("*ID");
  std::string reading = instrument.UnaskedReading();
  ASSERT_TRUE(reading.starts_with("\r\n")) << reading;
  EXPECT_TRUE(std::regex_match(reading.substr(2), kReadingLine)) << reading;
  // The interrupted command is still whole.
  EXPECT_EQ(instrument.Receive("N?\r\n"), "N?\r\n" + kIdn);
  EXPECT_TRUE(std::regex_match(instrument.UnaskedReading(), kReadingLine));
}

// Without echo the "*ID" was never sent back, so the output is still at the start of a line.
TEST(Instrument, UnaskedReadingWithoutEchoNeedsNoLineBreak) {
  TInstrument instrument(false);
  instrument.Receive("*ID");
  EXPECT_TRUE(std::regex_match(instrument.UnaskedReading(), kReadingLine));
}

// Had "*ID" survived the reset, "N?" would complete it and bring the identification instead of the
// error.
TEST(Instrument, ResetForgetsTheHalfLine) {
  TInstrument instrument(true);
  instrument.Receive("*ID");
  instrument.Reset();
  EXPECT_EQ(instrument.Receive("N?\r\n"), "N?\r\nERROR unknown command: N?\r\n");
  EXPECT_TRUE(std::regex_match(instrument.UnaskedReading(), kReadingLine));
}

}  // namespace
