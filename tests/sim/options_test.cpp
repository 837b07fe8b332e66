/*
 * Checks what ParseCommandLine makes of an argument list: the action, the options and, for a
 * refused line, the error text. It is called directly, so no simulator process is started. Plain
 * tests cover defaults, limits, help and version. Two parameterised suites each run a table of
 * rows through a single body, one for accepted spellings and one for refused lines, and the
 * PrintTo overloads show a row's arguments when it fails.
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
  // An unset port is distinct from port 0, which is a valid request.
  EXPECT_FALSE(parsed.options.tcpPort);
  EXPECT_EQ(parsed.options.linkPath, "");
  EXPECT_EQ(parsed.options.intervalMs, 1500);
  EXPECT_FALSE(parsed.options.once);
  EXPECT_TRUE(parsed.options.echo);
}

TEST(Options, EveryOptionInBothSpellings) {
  // Both rows must give the same result. --tcp is tried separately below, since it is refused
  // together with --link.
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
    // Tests that a port is present, not its value, so "0" passes as well.
    EXPECT_TRUE(parsed.options.tcpPort);
  }
  EXPECT_EQ(ParseCommandLine({"--tcp", "8080"}).options.tcpPort, 8080);
  // The largest interval accepted; 3600001 is among the refused lines below.
  EXPECT_EQ(ParseCommandLine({"--interval", "3600000"}).options.intervalMs, 3600000);
}

// The conventions of getopt_long: each row is a command line and what it must come to.
struct TSpelling {
  std::vector<std::string> args;
  // -1 stands for no port given, matching the value_or(-1) in the test body.
  int tcpPort;
  int intervalMs;
  bool once;
  bool echo;
};

// googletest finds this overload through the namespace of TSpelling, so it has to stay beside the
// type. The brackets make blanks and empty arguments visible.
void PrintTo(const TSpelling& row, std::ostream* os) {
  for (const std::string& arg : row.args) {
    *os << '[' << arg << ']';
  }
}

// Holds no state of its own; it only ties the rows to the test body, which reads its row with
// GetParam().
class OptionsSpelled : public testing::TestWithParam<TSpelling> {};

TEST_P(OptionsSpelled, TheUsualWays) {
  TParsedCommandLine parsed = ParseCommandLine(GetParam().args);
  // Stops here on a refused line, and prints the parser's reason, before options that mean nothing
  // are compared.
  ASSERT_EQ(parsed.action, TAction::Serve) << parsed.error;
  EXPECT_EQ(parsed.options.tcpPort.value_or(-1), GetParam().tcpPort);
  EXPECT_EQ(parsed.options.intervalMs, GetParam().intervalMs);
  EXPECT_EQ(parsed.options.once, GetParam().once);
  EXPECT_EQ(parsed.options.echo, GetParam().echo);
}

// In "-oni" "20" the letters o and n are flags and i takes the next argument, while in "-noi20"
// the rest of the cluster is the value. "--int" and "--no" are accepted as unambiguous beginnings
// of --interval and --no-echo. In the last row "--once" is consumed as the path of --link, so once
// stays false.
INSTANTIATE_TEST_SUITE_P(Conventions, OptionsSpelled,
                         testing::Values(TSpelling{{"--tcp=80"}, 80, 1500, false, true},
                                         TSpelling{{"--tcp", "80"}, 80, 1500, false, true},
                                         TSpelling{{"-t", "80"}, 80, 1500, false, true},
                                         TSpelling{{"-t80"}, 80, 1500, false, true},
                                         TSpelling{{"-on"}, -1, 1500, true, false},
                                         TSpelling{{"-oni", "20"}, -1, 20, true, false},
                                         TSpelling{{"-noi20", "-t", "7"}, 7, 20, true, false},
                                         TSpelling{{"--int=5", "--no"}, -1, 5, false, false},
                                         TSpelling{{"--once", "--"}, -1, 1500, true, true},
                                         TSpelling{{"--link", "--once"}, -1, 1500, false, true}));

// An option that needs a value takes the next argument whatever it looks like. "-oh" shows that
// help is also recognised inside a cluster of short options.
TEST(Options, AValueMayLookLikeAnOption) {
  EXPECT_EQ(ParseCommandLine({"--link", "--once"}).options.linkPath, "--once");
  EXPECT_EQ(ParseCommandLine({"-l", "-n"}).options.linkPath, "-n");
  EXPECT_EQ(ParseCommandLine({"-V"}).action, TAction::ShowVersion);
  EXPECT_EQ(ParseCommandLine({"-oh"}).action, TAction::ShowHelp);
}

TEST(Options, HelpAndVersionWinOverTheRest) {
  // The unknown argument comes after --help and does not turn the result into a failure.
  EXPECT_EQ(ParseCommandLine({"--once", "--help", "--bogus"}).action, TAction::ShowHelp);
  EXPECT_EQ(ParseCommandLine({"-h"}).action, TAction::ShowHelp);
  EXPECT_EQ(ParseCommandLine({"--version"}).action, TAction::ShowVersion);
}

struct TBadLine {
  std::vector<std::string> args;
  // A part of the message that must appear in it, not the whole text.
  const char* reason;
};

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

// The numeric rows sit just outside the limits (65536, 3600001) or do not fit 64 bits at all
// (twenty nines). Blanks around a number are refused, not trimmed. A missing value is reported
// under the long name even for "-t" and "-ot". After "--" even a known option such as --no-echo
// counts as a stray argument.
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
        TBadLine{{"stray"}, "unknown argument \"stray\""}, TBadLine{{"-t"}, "--tcp needs a value"},
        TBadLine{{"-ot"}, "--tcp needs a value"}, TBadLine{{"-x"}, "unknown argument \"-x\""},
        TBadLine{{"-ox"}, "unknown argument \"-x\""},
        TBadLine{{"--bogus=1"}, "unknown argument \"--bogus\""},
        TBadLine{{"--no-echo=1"}, "--no-echo takes no value"},
        TBadLine{{"--once", "--", "--no-echo"}, "unknown argument \"--no-echo\""},
        TBadLine{{"--once", "stray", "--no-echo"}, "unknown argument \"stray\""},
        TBadLine{{"-t", "99999"}, "0 to 65535"}));

// Looks only for the words, so the wording and layout of the help can change freely, but dropping
// one of these options or commands fails here.
TEST(Options, HelpDescribesEveryOptionAndCommand) {
  std::string help = HelpText();
  for (const char* word : {"--tcp", "--link", "--interval", "--once", "--no-echo", "--help",
                           "*IDN?", "MEAS?", "HELP?", "SIGTERM", "CR LF"}) {
    EXPECT_NE(help.find(word), std::string::npos) << word;
  }
}

}  // namespace
