// Run-time helpers: the generator's range and spread, integer conversion,
// path helpers, file tests and the program file taken from the command line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/os/Errors.h"
#include "platform/os/Runtime.h"

namespace fs = std::filesystem;

namespace {

// A scratch folder for one test. mkdtemp replaces the six X's with a unique name, and the
// destructor removes the whole tree, so files, links and fifos made inside need no cleanup of
// their own.
struct TempFolder {
  fs::path path;
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "korvani-rt-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~TempFolder() {
    // The error_code overload reports a failed removal instead of throwing; an exception leaving a
    // destructor would end the whole test program.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  // The name may contain a subfolder, but that must exist already, since opening a stream creates
  // no folders: "bin/korvani" works only once "bin" has been made.
  fs::path File(const std::string& name, bool executable = false) const {
    fs::path p = path / name;
    // The temporary stream closes at the end of this statement, so the single byte is written
    // before the mode changes or the path is used.
    std::ofstream(p) << "x";
    if (executable) fs::permissions(p, fs::perms::owner_all);
    return p;
  }
};

// Restores an environment variable when the test ends.
struct EnvGuard {
  std::string name;
  // Tells a variable that was unset from one set to an empty value; the destructor unsets the
  // first and puts back the second.
  bool had;
  std::string old;
  explicit EnvGuard(std::string n) : name(std::move(n)) {
    const char* v = std::getenv(name.c_str());
    had = v != nullptr;
    // Copied because a later setenv of the same name may invalidate the string getenv returned.
    if (had) old = v;
  }
  ~EnvGuard() {
    if (had)
      setenv(name.c_str(), old.c_str(), 1);
    else
      unsetenv(name.c_str());
  }
};

}  // namespace

TEST(Random, GivesZeroForEmptyRanges) {
  SetRandSeed(1);
  // For n = 1 the only value in 0..n-1 is 0. The lowest int32_t is spelled as a subtraction
  // because the literal 2147483648 does not fit an int and would give the list mixed types.
  for (int32_t n : {0, -1, -2147483647 - 1, 1}) EXPECT_EQ(Random(n), 0) << n;
}

TEST(Random, StaysInRangeAndRepeatsFromASeed) {
  for (int32_t n : {2, 7, 1000, 2147483647}) {
    SetRandSeed(42);
    std::vector<int32_t> first;
    for (int i = 0; i < 200; ++i) {
      int32_t r = Random(n);
      ASSERT_GE(r, 0);
      ASSERT_LT(r, n);
      first.push_back(r);
    }
    // 200 draws have moved the generator on; seeding again must restart the sequence from its
    // first value, whatever was drawn before.
    SetRandSeed(42);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(Random(n), first[static_cast<size_t>(i)]) << n;
  }
}

TEST(Random, HasNoModuloBias) {
  // For this n a plain "draw % n" puts 3/4 of the results below 2^30
  // instead of the fair 2/3.
  const int32_t n = 0x60000000;
  // A 32-bit draw has 4 * 2^30 values and n is 1.5 * 2^30. Two full passes of n use up 3 * 2^30
  // draws, and the remaining 2^30 would all land below 2^30, giving 3 of 4 parts there.
  SetRandSeed(7);
  int below = 0;
  const int draws = 20000;
  for (int i = 0; i < draws; ++i)
    if (Random(n) < 0x40000000) ++below;
  // The standard deviation of this share is about 0.0033, so 0.02 leaves ample room for chance yet
  // stays well clear of the biased 0.75.
  EXPECT_NEAR(static_cast<double>(below) / draws, 2.0 / 3.0, 0.02);
}

TEST(Random, CoversEverySmallValue) {
  SetRandSeed(3);
  std::vector<int> seen(10);
  for (int i = 0; i < 10000; ++i) ++seen[static_cast<size_t>(Random(10))];
  // Each count has a standard deviation of about 30, so 150 is five of them; the fixed seed also
  // makes the counts repeat from run to run.
  for (int count : seen) EXPECT_NEAR(count, 1000, 150);
}

TEST(Random, RandomizeLeavesTheSeededSequence) {
  SetRandSeed(5);
  std::vector<int32_t> seeded;
  for (int i = 0; i < 8; ++i) seeded.push_back(Random(1 << 30));
  Randomize();
  std::vector<int32_t> randomized;
  for (int i = 0; i < 8; ++i) randomized.push_back(Random(1 << 30));
  // Single values may coincide, but eight in a row out of 2^30 each practically cannot, so
  // equality means the seeded sequence was still running.
  EXPECT_NE(seeded, randomized);
}

// A sign comes before the hex prefix, and leading zeros do not mean octal. The range applies to
// the signed result: -$80000000 is -2147483648 and fits, while $80000000 without the sign is
// refused in the next test.
TEST(StrToInt, ReadsEveryIntegerForm) {
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {
      {"0", 0},
      {"123", 123},
      {"-123", -123},
      {"+7", 7},
      {"  42", 42},
      {"007", 7},
      {"$1F", 31},
      {"$ff", 255},
      {"0x1f", 31},
      {"0X1F", 31},
      {"-$10", -16},
      {"-0x10", -16},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"$7FFFFFFF", 2147483647},
      {"-$80000000", -2147483647 - 1},
  };
  for (const auto& c : cases) EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
}

// Blanks are accepted in front of a number but not behind it. $80000000 must be refused rather
// than wrapped to a negative value, and the message quotes the text unchanged, blanks included.
TEST(StrToInt, RefusesEverythingElseWithItsMessage) {
  for (const char* text : {"",           " ",           "abc",
                           "12a",        "12 ",         "1 2",
                           "2147483648", "-2147483649", "99999999999999999999",
                           "$",          "0x",          "$80000000",
                           "$100000000", "1e3",         "--1",
                           "+-1",        "0x-1",        "$g",
                           "-",          "1.5"}) {
    try {
      StrToInt(text);
      ADD_FAILURE() << "accepted '" << text << "'";
    } catch (const EKorvani& e) {
      EXPECT_EQ(std::string(e.what()), "'" + std::string(text) + "' is not a valid integer value");
    }
  }
}

// The folder part keeps its final slash, so a file name can be appended directly; a name without a
// slash gives an empty string.
TEST(PathHelpers, SplitAndChangeNames) {
  EXPECT_EQ(ExtractFilePath("/opt/korvani/korvani.SCR"), "/opt/korvani/");
  EXPECT_EQ(ExtractFilePath("/korvani"), "/");
  EXPECT_EQ(ExtractFilePath("korvani"), "");
  EXPECT_EQ(ExtractFilePath("/a/b/"), "/a/b/");

  // Only a dot after the last slash starts an extension, so the one in "korvani.d" is left alone
  // and ".ini" is appended. A trailing dot counts as an empty extension and is replaced.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"/opt/korvani/korvani.SCR", "/opt/korvani/korvani.ini"},
      {"/opt/korvani.d/korvani", "/opt/korvani.d/korvani.ini"},
      {"korvani", "korvani.ini"},
      {"/a/x.tar.gz", "/a/x.tar.ini"},
      {"/a/b.", "/a/b.ini"},
  };
  for (const auto& c : cases) EXPECT_EQ(ChangeFileExt(c.in, ".ini"), c.out) << c.in;
}

// The bytes C3 84 and C3 A4 are a capital and a small a-umlaut in UTF-8. They pass through
// unchanged, so SameText treats the two as different.
TEST(PathHelpers, LetterCaseTouchesOnlyAToZ) {
  EXPECT_EQ(LowerCase("AbC-XyZ \xC3\x84"), "abc-xyz \xC3\x84");
  EXPECT_EQ(UpperCase("abc-xyz \xC3\xA4"), "ABC-XYZ \xC3\xA4");
  EXPECT_TRUE(SameText("Korvani.INI", "korvani.ini"));
  EXPECT_FALSE(SameText("korvani.ini", "korvani.in"));
  EXPECT_FALSE(SameText("\xC3\x84", "\xC3\xA4"));
  EXPECT_EQ(IntToStr(-42), "-42");
}

TEST(FileTests, OnlyRegularFilesExist) {
  TempFolder tmp;
  fs::path file = tmp.File("a.jpg");
  fs::create_directory(tmp.path / "sub");
  // Opening a fifo for reading normally blocks until a writer appears, so it must not pass for a
  // file. Links are judged by their target, which is why the dangling one below does not exist.
  ASSERT_EQ(mkfifo((tmp.path / "pipe").c_str(), 0600), 0);
  fs::create_symlink(file, tmp.path / "link.jpg");
  fs::create_symlink(tmp.path / "gone", tmp.path / "dangling");

  EXPECT_TRUE(FileExists(file.string()));
  EXPECT_TRUE(FileExists((tmp.path / "link.jpg").string()));
  EXPECT_FALSE(FileExists((tmp.path / "sub").string()));
  EXPECT_FALSE(FileExists((tmp.path / "pipe").string()));
  EXPECT_FALSE(FileExists((tmp.path / "dangling").string()));
  EXPECT_FALSE(FileExists((tmp.path / "missing").string()));
  EXPECT_FALSE(FileExists(""));
  EXPECT_FALSE(FileExists("/dev/null"));

  EXPECT_TRUE(DirectoryExists((tmp.path / "sub").string()));
  EXPECT_FALSE(DirectoryExists(file.string()));
  EXPECT_FALSE(DirectoryExists((tmp.path / "pipe").string()));
}

TEST(CommandLine, ProgramFileIsMadeAbsoluteAndKeepsItsLinkName) {
  TempFolder tmp;
  const fs::path cwd = fs::current_path();
  fs::create_directory(tmp.path / "bin");
  tmp.File("bin/korvani", true);
  fs::create_symlink(tmp.path / "bin/korvani", tmp.path / "bin/korvani.SCR");
  tmp.File("bin/notexec");  // not executable: PATH lookup passes it by

  // Must be constructed before the setenv below, or it would save and later restore the test's own
  // PATH.
  EnvGuard path("PATH");
  setenv("PATH", ("/nonexistent:" + (tmp.path / "bin").string()).c_str(), 1);

  char arg1[] = "/s";
  // A bare name is searched in PATH and yields the link's own path, not its target. A name with a
  // slash skips the search and is resolved against the current folder, even if no such file
  // exists; so is a bare name the search does not find.
  const struct {
    std::string arg0;
    std::string expected;
  } cases[] = {
      {"/opt/k/korvani.SCR", "/opt/k/korvani.SCR"},
      {"korvani.SCR", (tmp.path / "bin/korvani.SCR").string()},
      {"sub/korvani", (cwd / "sub/korvani").string()},
      {"./korvani", (cwd / "korvani").string()},
      {"notexec", (cwd / "notexec").string()},
  };
  for (const auto& c : cases) {
    // argv needs writable characters, so each case gets its own copy, which lives until the checks
    // are done.
    std::string arg0 = c.arg0;
    char* argv[] = {arg0.data(), arg1, nullptr};
    SetCommandLine(2, argv);
    EXPECT_EQ(ParamStr(0), c.expected) << c.arg0;
    EXPECT_EQ(ParamCount(), 1);
    EXPECT_EQ(ParamStr(1), "/s");
    EXPECT_EQ(ParamStr(2), "");
    EXPECT_EQ(ParamStr(-1), "");
  }
}

// This form takes the program file apart from the arguments, so both list entries count. The two
// pieces of a name split at a blank stay two parameters.
TEST(CommandLine, ArgumentsArriveAsGiven) {
  SetCommandLine("/opt/k/korvani", {"/home/u/My", "Show.ini"});
  EXPECT_EQ(ParamStr(0), "/opt/k/korvani");
  ASSERT_EQ(ParamCount(), 2);
  EXPECT_EQ(ParamStr(1), "/home/u/My");
  EXPECT_EQ(ParamStr(2), "Show.ini");
}

TEST(Clock, MillisecondFieldIsInRange) {
  int ms = MilliSecondOfNow();
  EXPECT_GE(ms, 0);
  EXPECT_LE(ms, 999);
}

namespace {

// MessageAboutFile as an account without root's powers sees it: root opens a
// file of mode 000 all the same, so the call then runs in a child that has
// given them up.
std::string MessageAsOrdinaryUser(const std::string& message, const std::string& path) {
  if (::geteuid() != 0) return MessageAboutFile(message, path);
  int out[2];
  if (::pipe(out) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(out[0]);
    // The group has to go first: once setuid has given up root, setgid would no longer be
    // permitted.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(1);
    const std::string text = MessageAboutFile(message, path);
    const ssize_t n = ::write(out[1], text.data(), text.size());
    // _exit ends the child without running the exit handlers and stream flushes it inherited from
    // the test program.
    _exit(n == static_cast<ssize_t>(text.size()) ? 0 : 1);
  }
  ::close(out[1]);
  std::string text;
  char buf[256];
  // Reading ends when every write end is closed, which is why the parent closes its own first. The
  // pipe is drained before waitpid so that a child blocked on a full pipe could not stall both.
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;)
    text.append(buf, static_cast<size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child that fails before writing leaves this empty, and the caller's comparison then fails.
  return text;
}

}  // namespace

TEST(MessageAboutFile, NamesTheFileAndWhyItCouldNotBeOpened) {
  // mkdtemp creates the folder with mode 0700. Without the wider mode set next, user 65534 could
  // not enter it, and every case would report a denied permission.
  TempFolder t;
  ::chmod(t.path.c_str(), 0755);
  const std::string locked = t.File("locked.jpg").string();
  ::chmod(locked.c_str(), 0);
  const std::string broken = t.File("broken.bmp").string();
  const std::string fifo = (t.path / "pipe.jpg").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const std::string missing = (t.path / "gone.jpg").string();
  // The reason is added only when the file cannot be opened, and a message that already contains
  // the path does not get it a second time, as the last case shows.
  const struct {
    std::string message, path, expected;
  } cases[] = {
      {"JPEG error #42", locked,
       "JPEG error #42: " + locked + " (cannot be opened: Permission denied)"},
      {"JPEG error #42", fifo,
       "JPEG error #42: " + fifo + " (cannot be opened: not a regular file)"},
      {"JPEG error #42", missing,
       "JPEG error #42: " + missing + " (cannot be opened: No such file or directory)"},
      // A file that opens: its contents were refused, the loader says why.
      {"Bitmap image is not valid", broken, "Bitmap image is not valid: " + broken},
      {"cannot read " + broken + " at all", broken, "cannot read " + broken + " at all"},
  };
  for (const auto& c : cases) EXPECT_EQ(MessageAsOrdinaryUser(c.message, c.path), c.expected);
}
