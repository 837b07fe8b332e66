// vornic-sim's command line, run as a real process.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "sim_process.h"

namespace {

// A run ended by a signal yields -1, which no test expects. That covers a simulator that hangs
// too, since RunSimToEnd kills it at its deadline.
int ExitCode(const TSimRun& run) {
  return WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1;
}

TEST(SimCommandLine, HelpAndVersionGoToStdout) {
  TSimRun help = RunSimToEnd({"--help"});
  EXPECT_EQ(ExitCode(help), 0);
  EXPECT_TRUE(help.out.starts_with("Usage: vornic-sim")) << help.out;
  EXPECT_EQ(help.err, "");
  TSimRun version = RunSimToEnd({"--version"});
  EXPECT_EQ(ExitCode(version), 0);
  EXPECT_TRUE(version.out.starts_with("vornic-sim ")) << version.out;
}

// The rows are a value that is no number, a missing value and an unknown option. Usage errors exit
// with 2, failures while running with 1.
TEST(SimCommandLine, BadArgumentsExitWithTwoAndSayWhy) {
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"--tcp", "many"}, {"--interval"}, {"--frobnicate"}}) {
    TSimRun run = RunSimToEnd(args);
    EXPECT_EQ(ExitCode(run), 2) << args[0];
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with("vornic-sim: ")) << run.err;
    EXPECT_NE(run.err.find("--help"), std::string::npos) << run.err;
  }
}

TEST(SimCommandLine, ARefusedLineShowsTheUsage) {
  for (const auto& args : std::vector<std::vector<std::string>>{{"--frobnicate"}, {"-x"}}) {
    TSimRun run = RunSimToEnd(args);
    EXPECT_EQ(ExitCode(run), 2) << args[0];
    EXPECT_NE(run.err.find("\nUsage: vornic-sim"), std::string::npos) << run.err;
  }
}

// Every write to /dev/full fails for lack of space, so the text is lost although the arguments
// were right.
TEST(SimCommandLine, HelpThatCannotBeWrittenFails) {
  for (const char* option : {"--help", "--version"}) {
    TSimRun run = RunSimToEnd({option}, "/dev/full");
    EXPECT_EQ(ExitCode(run), 1) << option;
    EXPECT_NE(run.err.find("writing to stdout"), std::string::npos) << run.err;
  }
}

TEST(SimCommandLine, RefusesToPutItsLinkOverAFile) {
  char pattern[] = "/tmp/vornic-sim-cl-XXXXXX";
  // mkdtemp replaces the X's in place, so the pattern has to be a writable array.
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  std::string file = std::string(pattern) + "/COM1";
  // The temporary stream is closed at the end of this statement, so the data is in the file before
  // the simulator starts.
  std::ofstream(file) << "data";
  TSimRun run = RunSimToEnd({"--link", file});
  EXPECT_EQ(ExitCode(run), 1);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("not a symbolic link"), std::string::npos) << run.err;
  std::ifstream in(file);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "data");
  ::unlink(file.c_str());
  ::rmdir(pattern);
}

// Port 0 leaves the choice to the system, and the holder's first line is the port it got. The
// holder must stay alive until the second run is over, or the port would be free again.
TEST(SimCommandLine, PortInUseIsAClearError) {
  TSimProcess holder({{"--tcp", "0"}});
  TSimRun run = RunSimToEnd({"--tcp", holder.FirstLine()});
  EXPECT_EQ(ExitCode(run), 1);
  EXPECT_NE(run.err.find("127.0.0.1:" + holder.FirstLine()), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("in use"), std::string::npos) << run.err;
}

}  // namespace
