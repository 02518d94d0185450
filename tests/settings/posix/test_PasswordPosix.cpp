// The exit-password check in a process whose address space is too small for
// the hash: a limit only POSIX systems set on one process.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "settings/Password.h"
#include "settings/PresetHashes.h"
#include "support/Sanitizer.h"

// A machine without the memory a stored hash asks for cannot check it; that
// must not read as a wrong password for ever.
TEST(Password, ACheckThatGetsNoMemoryIsUnchecked) {
#ifdef KORVANI_ASAN
  GTEST_SKIP() << "the sanitizer's shadow memory needs more address space than the limit leaves";
#endif
  for (const PresetHash& h : {kPresetHashes[2], kPresetHashes[5], kPresetHashes[8]}) {
    const pid_t pid = fork();
    if (pid == 0) {
      const rlimit limit{96u << 20,
                         96u << 20};  // less than the 128 MiB the smallest of these asks for
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
      _exit(VerifyPassword("geheim 42!", h.stored) == TPasswordCheck::Unchecked ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << h.preset << " " << status;
  }
}
