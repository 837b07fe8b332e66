/*
 * Checks how ParseCommandLine turns arguments into an action with either options or an error text.
 * Tests for accepted input compare the options, and a table of refused lines looks for the part of
 * the error that names the problem. No simulator is started here.
 */
#include "options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TAction = TParsedCommandLine::TAction;

TEST(Options, Defaults) {
  TParsedCommandLine parsed = ParseCommandLine({});
  ASSERT_EQ(parsed.action, TAction::Serve);
  EXPECT_FALSE(parsed.options.tcpPort);
  EXPECT_EQ(parsed.options.linkPath, "");
  EXPECT_EQ(parsed.options.intervalMs, 1500);
  EXPECT_FALSE(parsed.options.once);
  EXPECT_TRUE(parsed.options.echo);
}

TEST(Options, EveryOptionInBothSpellings) {
  // Both lists say the same, once with the value as an argument of its own and once after an
  // equals sign.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--link", "/tmp/x", "--interval", "0", "--once", "--no-echo"},
           {"--link=/tmp/x", "--interval=0", "--once", "--no-echo"}}) {
    TParsedCommandLine parsed = ParseCommandLine(args);
    ASSERT_EQ(parsed.action, TAction::Serve) << parsed.error;
    EXPECT_EQ(parsed.options.linkPath, "/tmp/x");
    EXPECT_EQ(parsed.options.intervalMs, 0);
    EXPECT_TRUE(parsed.options.once);
    EXPECT_FALSE(parsed.options.echo);
  }
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"--tcp", "0"}, {"--tcp=65535"}, {"--tcp", "80"}}) {
    TParsedCommandLine parsed = ParseCommandLine(args);
    ASSERT_EQ(parsed.action, TAction::Serve) << parsed.error;
    // Port 0 is a port that was given, so it must differ from no port at all, which Defaults
    // expects.
    EXPECT_TRUE(parsed.options.tcpPort);
  }
  EXPECT_EQ(ParseCommandLine({"--tcp", "8080"}).options.tcpPort, 8080);
  // The largest interval accepted, one hour in milliseconds; the refused lines below try 3600001.
  EXPECT_EQ(ParseCommandLine({"--interval", "3600000"}).options.intervalMs, 3600000);
}

TEST(Options, HelpAndVersionWinOverTheRest) {
  // Help wins even with an unknown argument after it, which would otherwise make the line fail.
  EXPECT_EQ(ParseCommandLine({"--once", "--help", "--bogus"}).action, TAction::ShowHelp);
  EXPECT_EQ(ParseCommandLine({"-h"}).action, TAction::ShowHelp);
  EXPECT_EQ(ParseCommandLine({"--version"}).action, TAction::ShowVersion);
}

struct TBadLine {
  std::vector<std::string> args;
  // A part of the error message, so the rest of the wording may change.
  const char* reason;
};

// Brackets make blanks visible: the arguments "--tcp" and " 80" print as [--tcp][ 80].
void PrintTo(const TBadLine& line, std::ostream* os) {
  for (const std::string& arg : line.args) {
    *os << '[' << arg << ']';
  }
}

class OptionsRefused : public testing::TestWithParam<TBadLine> {};

TEST_P(OptionsRefused, WithAReasonNamingTheProblem) {
  TParsedCommandLine parsed = ParseCommandLine(GetParam().args);
  EXPECT_EQ(parsed.action, TAction::Fail);
  EXPECT_NE(parsed.error.find(GetParam().reason), std::string::npos) << parsed.error;
}

// "--tcp" has no value while "--tcp=" has an empty one, and the two get different messages. Port
// 65536 is one too many, and the interval of twenty nines does not fit in 64 bits. Blanks around a
// number are refused, not trimmed.
INSTANTIATE_TEST_SUITE_P(
    BadInput, OptionsRefused,
    testing::Values(
        TBadLine{{"--tcp"}, "--tcp needs a value"}, TBadLine{{"--tcp", "abc"}, "not \"abc\""},
        TBadLine{{"--tcp", "65536"}, "0 to 65535"}, TBadLine{{"--tcp", "-1"}, "not \"-1\""},
        TBadLine{{"--tcp", " 80"}, "not \" 80\""}, TBadLine{{"--tcp", "80 "}, "not \"80 \""},
        TBadLine{{"--tcp="}, "not \"\""}, TBadLine{{"--interval", "1.5"}, "milliseconds"},
        TBadLine{{"--interval", "3600001"}, "milliseconds"},
        TBadLine{{"--interval", "99999999999999999999"}, "milliseconds"},
        TBadLine{{"--link"}, "--link needs a value"}, TBadLine{{"--link="}, "--link wants a path"},
        TBadLine{{"--once=yes"}, "--once takes no value"},
        TBadLine{{"--tcp", "0", "--link", "/tmp/x"}, "does not go with --tcp"},
        TBadLine{{"--bogus"}, "unknown argument \"--bogus\""},
        TBadLine{{"stray"}, "unknown argument \"stray\""}));

TEST(Options, HelpDescribesEveryOptionAndCommand) {
  std::string help = HelpText();
  for (const char* word : {"--tcp", "--link", "--interval", "--once", "--no-echo", "--help",
                           "*IDN?", "MEAS?", "HELP?", "SIGTERM", "CR LF"}) {
    EXPECT_NE(help.find(word), std::string::npos) << word;
  }
}

}  // namespace
