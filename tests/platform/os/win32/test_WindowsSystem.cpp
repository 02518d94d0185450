// The os layer on Windows: what files and folders are, paths with "/" and
// drive letters, names beyond ASCII through the wide calls, a settings write
// while the file is open for reading, and the running-copy lock.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/Errors.h"
#include "platform/os/FileList.h"
#include "platform/os/FileRead.h"
#include "platform/os/FolderAccess.h"
#include "platform/os/FolderTree.h"
#include "platform/os/IniFile.h"
#include "platform/os/InstanceLock.h"
#include "platform/os/NameRules.h"
#include "platform/os/RegularFile.h"
#include "platform/os/Runtime.h"
#include "platform/os/SettingsPlaces.h"
#include "support/TestFolders.h"

namespace fs = std::filesystem;

namespace {

struct Folder {
  std::string path = MakeTestFolder("korvani-win");
  ~Folder() {
    std::error_code ec;
    fs::remove_all(PathOf(path), ec);
  }
  std::string Put(const std::string& name, const std::string& text) const {
    std::ofstream(PathOf(path + "/" + name), std::ios::binary) << text;
    return path + "/" + name;
  }
};

TEST(WindowsFiles, KindsOfNames) {
  Folder f;
  const std::string file = f.Put("a.jpg", "x");
  fs::create_directory(PathOf(f.path + "/sub"));
  const struct {
    std::string path;
    bool file, folder;
  } cases[] = {
      {file, true, false},
      {f.path + "/sub", false, true},
      {f.path + "/missing", false, false},
      {"//./NUL", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileExists(c.path), c.file) << c.path;
    EXPECT_EQ(DirectoryExists(c.path), c.folder) << c.path;
  }
  // A device opens, but is no regular file to read.
  TRegularFile device;
  EXPECT_FALSE(device.Open("//./NUL"));
  EXPECT_EQ(device.Why(), "not a regular file");
}

TEST(WindowsFiles, PathsAreAbsoluteByDriveOrShareAndComeBackWithSlashes) {
  for (const char* p : {"C:/x", "c:\\x", "//server/share/x", "\\\\server\\share", "/x"})
    EXPECT_TRUE(IsAbsolutePath(p)) << p;
  for (const char* p : {"x", "C:x", "./x", ""}) EXPECT_FALSE(IsAbsolutePath(p)) << p;
  EXPECT_EQ(WorkingFolder().find('\\'), std::string::npos);
  EXPECT_TRUE(IsAbsolutePath(WorkingFolder()));
  const std::string self = RunningProgramFile();
  EXPECT_TRUE(IsAbsolutePath(self)) << self;
  EXPECT_EQ(self.find('\\'), std::string::npos) << self;
  EXPECT_EQ(LowerCase(self.substr(self.rfind('/') + 1)), "tests_os.exe");
  Folder f;
  fs::create_directories(PathOf(f.path + "/sub/deeper"));
  std::string resolved;
  ASSERT_TRUE(ResolvedPath(f.path + "/sub/./deeper/..", resolved));
  EXPECT_EQ(LowerCase(resolved), LowerCase(f.path + "/sub"));
  EXPECT_FALSE(ResolvedPath(f.path + "/gone", resolved));
}

// UTF-8 inside, UTF-16 at the system: a name beyond ASCII is listed, read
// and written as the same bytes.
TEST(WindowsFiles, NamesBeyondAsciiListReadAndWrite) {
  Folder f;
  const std::string folder = f.path + "/\xC3\xA9t\xC3\xA9 \xE2\x82\xAC";  // "été €"
  fs::create_directory(PathOf(folder));
  const std::string name = "\xCE\xB1\xCE\xB2\xCE\xB3.jpg";  // "αβγ.jpg"
  std::ofstream(PathOf(folder + "/" + name), std::ios::binary) << "abc";
  EXPECT_EQ(ListFolder(folder, "*.jpg"), std::vector<std::string>{name});
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadRegularFile(folder + "/" + name, bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "abc");
  TIniFile ini(folder + "/korvani.ini");
  ini.WriteString("Korvani", "Folder", folder);
  EXPECT_EQ(ini.ReadString("Korvani", "Folder", ""), folder);
  EXPECT_TRUE(fs::exists(PathOf(folder + "/korvani.ini")));
}

// Hidden and system files and folders are left out, as names starting with
// "." are.
TEST(WindowsFiles, HiddenAndSystemEntriesAreNotListed) {
  Folder f;
  for (const char* name : {"a.jpg", "hidden.jpg", "system.jpg", "pics/b.jpg", "secret/c.jpg"}) {
    fs::create_directories(PathOf(f.path + "/" + name).parent_path());
    f.Put(name, name);
  }
  SetFileAttributesW(PathOf(f.path + "/hidden.jpg").c_str(), FILE_ATTRIBUTE_HIDDEN);
  SetFileAttributesW(PathOf(f.path + "/system.jpg").c_str(), FILE_ATTRIBUTE_SYSTEM);
  SetFileAttributesW(PathOf(f.path + "/secret").c_str(),
                     FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(ListFolder(f.path, "*.jpg"), std::vector<std::string>{"a.jpg"});
  TTreeListing tree;
  tree.List(f.path, "*.jpg");
  std::vector<std::string> paths;
  for (size_t i = 0; i < tree.Count(); ++i) paths.push_back(tree.Path(i).substr(f.path.size()));
  EXPECT_EQ(paths, (std::vector<std::string>{"/a.jpg", "/pics/b.jpg"}));
}

// A reader holding the file open all along (a scanner, an indexer): the
// write still lands, in place once the rename has been refused for a while,
// and leaves no temporary file behind.
TEST(WindowsFiles, ASettingsWriteReplacesAFileOpenForReading) {
  Folder f;
  const std::string path = f.Put("korvani.ini", "[S]\r\nk=old\r\n");
  TRegularFile reader;
  ASSERT_TRUE(reader.Open(path));
  TIniFile(path).WriteString("S", "k", "new");
  EXPECT_EQ(TIniFile(path).ReadString("S", "k", ""), "new");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(PathOf(f.path)))
    names.push_back(Utf8Of(e.path().filename()));
  EXPECT_EQ(names, std::vector<std::string>{"korvani.ini"});
}

// A read-only settings file stays as it was, byte for byte, and nothing else
// appears beside it.
TEST(WindowsFiles, AReadOnlySettingsFileIsLeftAsItWas) {
  Folder f;
  const std::string text = "; mine\r\n[S]\r\nk=old\r\n";
  const std::string path = f.Put("korvani.ini", text);
  ASSERT_TRUE(SetFileAttributesW(PathOf(path).c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_THROW(TIniFile(path).WriteString("S", "k", "new"), EKorvani);
  SetFileAttributesW(PathOf(path).c_str(), FILE_ATTRIBUTE_NORMAL);
  std::ifstream in(PathOf(path), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
  EXPECT_EQ(std::distance(fs::directory_iterator(PathOf(f.path)), fs::directory_iterator()), 1);
}

// The lock is a named mutex: another holder of the name (a thread here,
// standing in for another copy) keeps this process from taking it.
TEST(WindowsLock, AHolderOfTheNameKeepsOthersOut) {
  Folder f;
  SetShowLockFallbackBase(f.path);
  const std::string lockName = ShowLockPath();
  const std::wstring name(lockName.begin(), lockName.end());
  HANDLE taken = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HANDLE release = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  std::thread other([&] {
    HANDLE m = CreateMutexW(nullptr, TRUE, name.c_str());
    SetEvent(taken);
    WaitForSingleObject(release, 10000);
    ReleaseMutex(m);
    CloseHandle(m);
  });
  ASSERT_EQ(WaitForSingleObject(taken, 10000), WAIT_OBJECT_0);
  EXPECT_TRUE(ShowLockHeldByOther());
  EXPECT_FALSE(AcquireShowLock());
  EXPECT_EQ(ShowLockProblem(), "");
  SetEvent(release);
  other.join();
  EXPECT_FALSE(ShowLockHeldByOther());
  EXPECT_TRUE(AcquireShowLock());
  EXPECT_TRUE(AcquireShowLock());  // held already
  EXPECT_FALSE(ShowLockHeldByOther());
  ReleaseShowLock();
  CloseHandle(taken);
  CloseHandle(release);
  SetShowLockFallbackBase("");
}

}  // namespace

namespace {

// The user's own settings live in %APPDATA%/Korvani; the Windows folder and
// its system folders are the system's, in any letter case.
TEST(WindowsPlaces, TheUsersSettingsAndTheSystemsFolders) {
  wchar_t appData[MAX_PATH + 1];
  const DWORD n = GetEnvironmentVariableW(L"APPDATA", appData, MAX_PATH + 1);
  ASSERT_GT(n, 0u);
  std::string expected = Utf8Of(fs::path(std::wstring(appData, n))) + "/Korvani";
  EXPECT_EQ(UserSettingsFolder(), expected);
  wchar_t system[MAX_PATH + 1];
  const UINT s = GetSystemDirectoryW(system, MAX_PATH + 1);
  ASSERT_GT(s, 0u);
  const std::string systemFolder = Utf8Of(fs::path(std::wstring(system, s))) + "/";
  EXPECT_TRUE(IsSystemProgramFolder(systemFolder));
  EXPECT_TRUE(IsSystemProgramFolder(UpperCase(systemFolder)));
  EXPECT_FALSE(IsSystemProgramFolder(systemFolder + "sub/"));
}

}  // namespace

namespace {

TEST(WindowsNames, LetterCaseAndSwitches) {
  EXPECT_TRUE(SameFileNameText("SCR", "scr"));
  EXPECT_TRUE(SameFileNameText("Korvani.Scr", "korvani.SCR"));
  EXPECT_FALSE(SameFileNameText("scr", "sc"));
  for (char c : {'/', '-'}) EXPECT_TRUE(IsSwitchChar(c)) << c;
  for (char c : {'\\', 's', ' '}) EXPECT_FALSE(IsSwitchChar(c)) << c;
}

TEST(WindowsNames, PathRootsOfDrivesSharesAndTheCurrentDrive) {
  const struct {
    const char* path;
    const char* root;
  } cases[] = {
      {"C:/Pictures/2024", "C:/"},
      {"d:\\", "d:/"},
      {"C:", "C:/"},  // the drive alone
      {"//server/share/holiday", "//server/share/"},
      {"\\\\server\\share", "//server/share/"},
      {"/Pictures", "/"},
  };
  for (const auto& c : cases) EXPECT_EQ(PathRoot(c.path), c.root) << c.path;
}

}  // namespace
