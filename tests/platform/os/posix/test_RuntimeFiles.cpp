// The run-time helpers on what only POSIX systems have: FIFOs, links,
// PATH lookups of executable files, and file modes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/os/Errors.h"
#include "platform/os/Runtime.h"

namespace fs = std::filesystem;

namespace {

// Each object owns one fresh folder under the system's temporary folder and removes it with
// everything in it when it goes out of scope, so tests that make FIFOs, links and locked files
// start empty and leave nothing behind.
struct TempFolder {
  fs::path path;
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "korvani-rt-XXXXXX").string();
    // mkdtemp overwrites the six X's in place to make the name unique, so it needs a writable
    // buffer; afterwards that same buffer holds the name of the folder it created.
    path = mkdtemp(pattern.data());
  }
  ~TempFolder() {
    // The error_code form of remove_all reports failure without throwing; an exception leaving a
    // destructor would end the whole test program.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  // The name may lead into a subfolder, as "bin/korvani" does, but that subfolder must exist
  // first: opening a stream creates files, not folders.
  fs::path File(const std::string& name, bool executable = false) const {
    fs::path p = path / name;
    // The unnamed stream closes at the end of this statement, so the byte is written out before
    // the mode is changed or the path handed back.
    std::ofstream(p) << "x";
    if (executable) fs::permissions(p, fs::perms::owner_all);
    return p;
  }
};

// Restores an environment variable when the test ends.
struct EnvGuard {
  std::string name;
  // Keeps an unset variable apart from one set to empty text; the destructor removes the first
  // again and sets the second back.
  bool had;
  std::string old;
  explicit EnvGuard(std::string n) : name(std::move(n)) {
    const char* v = std::getenv(name.c_str());
    had = v != nullptr;
    // The value is copied because a later setenv of the same name may overwrite or free the text
    // getenv points to.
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
    // The group goes first: once setuid has given up root, setgid would no longer be permitted. If
    // either fails the child leaves without writing, and the parent reads an empty text.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(1);
    const std::string text = MessageAboutFile(message, path);
    const ssize_t n = ::write(out[1], text.data(), text.size());
    // _exit skips the exit handlers and buffered output that fork copied from the test program,
    // which would otherwise run or be printed a second time.
    _exit(n == static_cast<ssize_t>(text.size()) ? 0 : 1);
  }
  ::close(out[1]);
  std::string text;
  char buf[256];
  // The loop ends when read gives 0, which happens only after every write end is closed; the
  // parent therefore closes its own copy before it starts. Reading before waitpid also keeps the
  // child from blocking on a full pipe.
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;)
    text.append(buf, static_cast<size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child that gave up early shows here as an empty text, which equals none of the expected
  // messages.
  return text;
}

}  // namespace

TEST(FileTests, OnlyRegularFilesExist) {
  TempFolder tmp;
  fs::path file = tmp.File("a.jpg");
  fs::create_directory(tmp.path / "sub");
  ASSERT_EQ(mkfifo((tmp.path / "pipe").c_str(), 0600), 0);
  fs::create_symlink(file, tmp.path / "link.jpg");
  // The target is not created, so the link itself is there but following it leads nowhere.
  fs::create_symlink(tmp.path / "gone", tmp.path / "dangling");

  EXPECT_TRUE(FileExists(file.string()));
  EXPECT_TRUE(FileExists((tmp.path / "link.jpg").string()));
  EXPECT_FALSE(FileExists((tmp.path / "sub").string()));
  EXPECT_FALSE(FileExists((tmp.path / "pipe").string()));
  EXPECT_FALSE(FileExists((tmp.path / "dangling").string()));
  EXPECT_FALSE(FileExists((tmp.path / "missing").string()));
  EXPECT_FALSE(FileExists(""));
  // A path that can be opened is not enough: this one is a character device.
  EXPECT_FALSE(FileExists("/dev/null"));

  EXPECT_TRUE(DirectoryExists((tmp.path / "sub").string()));
  EXPECT_FALSE(DirectoryExists(file.string()));
  EXPECT_FALSE(DirectoryExists((tmp.path / "pipe").string()));
}

TEST(CommandLine, ProgramFileIsMadeAbsoluteAndKeepsItsLinkName) {
  TempFolder tmp;
  // Taken before SetCommandLine runs, as the folder that names not found through PATH are expected
  // to be joined to.
  const fs::path cwd = fs::current_path();
  fs::create_directory(tmp.path / "bin");
  tmp.File("bin/korvani", true);
  // Link and target differ in name, so a lookup that resolved the link would give "korvani" and
  // fail the second case.
  fs::create_symlink(tmp.path / "bin/korvani", tmp.path / "bin/korvani.SCR");
  tmp.File("bin/notexec");  // not executable: PATH lookup passes it by

  EnvGuard path("PATH");
  // The first entry does not exist, so the lookup has to go on to the second one to find anything.
  setenv("PATH", ("/nonexistent:" + (tmp.path / "bin").string()).c_str(), 1);

  char arg1[] = "/s";
  // An absolute name stays as it is, a bare name is looked up in PATH, and a name with a slash is
  // joined to the working folder without a lookup, where "./" disappears. A bare name that no
  // entry offers as an executable, such as "notexec", falls back to the working folder too.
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
    std::string arg0 = c.arg0;
    char* argv[] = {arg0.data(), arg1, nullptr};
    SetCommandLine(2, argv);
    EXPECT_EQ(ParamStr(0), c.expected) << c.arg0;
    // The program's own name is not counted: two arguments with argv[0] included give 1, so index
    // 2 and index -1 below are out of range and read as empty text.
    EXPECT_EQ(ParamCount(), 1);
    EXPECT_EQ(ParamStr(1), "/s");
    EXPECT_EQ(ParamStr(2), "");
    EXPECT_EQ(ParamStr(-1), "");
  }
}

// An empty entry of PATH, wherever it stands, is the current folder, as the
// shell takes it: a program there comes before one in a later entry.
TEST(CommandLine, AnEmptyPathEntryIsTheCurrentFolder) {
  TempFolder tmp;
  fs::create_directory(tmp.path / "bin");
  tmp.File("korvani", true);
  tmp.File("bin/korvani", true);
  const std::string bin = (tmp.path / "bin").string();
  const fs::path before = fs::current_path();
  // The working folder belongs to the whole process, so it is put back at the end, before tmp
  // removes the folder it points to.
  fs::current_path(tmp.path);
  EnvGuard path("PATH");
  // With B for the bin folder, ":B" splits into an empty entry and B, and "/nonexistent::B" has
  // the empty entry in the middle. Both folders hold a korvani, so the result shows which entry
  // was taken.
  for (const std::string& entries : {":" + bin, "/nonexistent::" + bin}) {
    setenv("PATH", entries.c_str(), 1);
    char arg0[] = "korvani";
    char* argv[] = {arg0, nullptr};
    SetCommandLine(1, argv);
    EXPECT_EQ(ParamStr(0), (tmp.path / "korvani").string()) << entries;
  }
  fs::current_path(before);
}

TEST(MessageAboutFile, NamesTheFileAndWhyItCouldNotBeOpened) {
  // mkdtemp gives a folder that only its owner may enter. It is opened up next, or the child
  // without root's powers would get "Permission denied" for the missing file as well.
  TempFolder t;
  ::chmod(t.path.c_str(), 0755);
  const std::string locked = t.File("locked.jpg").string();
  ::chmod(locked.c_str(), 0);
  const std::string broken = t.File("broken.bmp").string();
  const std::string fifo = (t.path / "pipe.jpg").string();
  // The mode lets anyone read the FIFO, so its refusal can only come from its type.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const std::string missing = (t.path / "gone.jpg").string();
  // The reason in brackets appears only when the path cannot be opened as a regular file, and a
  // message that already names the path comes back unchanged, so the path is not shown twice.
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
