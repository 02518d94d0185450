// Session-end signals arrive on the pipe in order and never cut a settings
// write short; the same signal sent twice ends the process at once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/os/IniFile.h"
#include "platform/os/SessionSignals.h"

namespace {

struct SessionSignals : ::testing::Test {
  void TearDown() override { ResetSessionEndSignals(); }
};

TEST_F(SessionSignals, ArriveOnThePipeInOrder) {
  ASSERT_GE(InstallSessionEndSignals(), 0);
  EXPECT_EQ(InstallSessionEndSignals(), InstallSessionEndSignals()) << "installed once";
  EXPECT_EQ(TakeSessionEndSignal(), 0);
  raise(SIGHUP);
  raise(SIGTERM);
  raise(SIGINT);
  EXPECT_EQ(TakeSessionEndSignal(), SIGHUP);
  EXPECT_EQ(TakeSessionEndSignal(), SIGTERM);
  EXPECT_EQ(TakeSessionEndSignal(), SIGINT);
  EXPECT_EQ(TakeSessionEndSignal(), 0);
}

TEST_F(SessionSignals, TheSameSignalTwiceEndsAtOnce) {
  EXPECT_EXIT(
      {
        InstallSessionEndSignals();
        raise(SIGTERM);
        raise(SIGTERM);
        _exit(0);
      },
      ::testing::KilledBySignal(SIGTERM), "");
}

// A writer busy with settings writes is sent the three signals while it
// writes: every write completes and the file holds the last value.
TEST_F(SessionSignals, WritesGoOnUnderSignals) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("korvani-signals-" + std::to_string(getpid()) + ".ini"))
                               .string();
  constexpr int kWrites = 150;
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    InstallSessionEndSignals();
    close(ready[0]);
    TIniFile ini(path);
    for (int i = 1; i <= kWrites; ++i) {
      ini.WriteInteger("Timers", "FotoBlijfTimer", i);
      if (i == 1) (void)!write(ready[1], "r", 1);
    }
    // Signals sent after the last write still come through the pipe.
    int seen = 0;
    for (int tries = 0; seen < 3 && tries < 500; ++tries) {
      if (TakeSessionEndSignal() != 0)
        ++seen;
      else
        usleep(10000);
    }
    _exit(seen == 3 ? 0 : 10 + seen);
  }
  close(ready[1]);
  char byte;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  for (int sig : {SIGHUP, SIGTERM, SIGINT}) {
    kill(child, sig);
    usleep(2000);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the writer died of a signal";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "signals seen: " << WEXITSTATUS(status) - 10;
  EXPECT_EQ(TIniFile(path).ReadInteger("Timers", "FotoBlijfTimer", -1), kWrites);
  std::filesystem::remove(path);
}

}  // namespace
