// The exit password never appears in the clear: set through the preferences
// dialog and checked afterwards, it is found in no file of the settings
// folder and in nothing the process writes to standard output or standard
// error, in any letter case. The cost of a hash and of a check is printed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os/IniFile.h"
#include "platform/os/Runtime.h"
#include "platform/ui/Forms.h"
#include "settings/Password.h"
#include "settings/PreferencesDialog.h"
#include "settings/RunMode.h"
#include "support/Fixtures.h"
#include "transition/TransitionWindow.h"

extern std::vector<std::string> g_settingsMessages;

namespace fs = std::filesystem;

namespace {

using fixtures::Slurp;

std::string Lower(std::string s) {
  for (char& c : s) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return s;
}

// Sends file descriptor fd to a file for as long as it lives.
class Capture {
 public:
  Capture(int fd, const std::string& path) : fd_(fd), saved_(::dup(fd)) {
    std::fflush(nullptr);
    const int to = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(to, fd_);
    ::close(to);
  }
  ~Capture() {
    std::fflush(nullptr);
    ::dup2(saved_, fd_);
    ::close(saved_);
  }

 private:
  int fd_, saved_;
};

double MsOf(const std::function<void()>& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

TEST(PasswordSecrecy, TheCostOfAHashAndACheck) {
  double hashMs = 0, checkMs = 0, worstHash = 0, worstCheck = 0;
  std::string stored;
  constexpr int kRounds = 3;
  for (int i = 0; i < kRounds; ++i) {
    const double h = MsOf([&] { stored = HashPassword("Exit Word " + std::to_string(i)); });
    bool ok = false;
    const double c = MsOf([&] { ok = CheckPassword("exit word " + std::to_string(i), stored); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(stored.rfind("$argon2id$", 0), 0u);
    hashMs += h / kRounds;
    checkMs += c / kRounds;
    worstHash = std::max(worstHash, h);
    worstCheck = std::max(worstCheck, c);
  }
  std::printf(
      "password: hash %.0f ms (worst %.0f), check %.0f ms (worst %.0f) over %d rounds; %s\n",
      hashMs, worstHash, checkMs, worstCheck, kRounds,
      stored.substr(0, stored.find('$', 15)).c_str());
}

TEST(PasswordSecrecy, ThePasswordIsNowhereInTheClear) {
  char pattern[] = "/tmp/korvani-secret-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  const std::string password = "Qx7Vlinder#42";
  const std::string out = dir + ".stdout", err = dir + ".stderr";
  {
    Capture o(1, out), e(2, err);
    ScreenSaverMode = true;
    SetCommandLine(dir + "/korvani.SCR", {"/c"});
    FotoOverloopForm = new TFotoOverloopForm();
    {
      TForm2 form;
      form.Show();
      form.edtPassword->SetText(password);
      form.BitBtn1->Click();
    }
    // A second visit leaves the password as it is, and the checks that the
    // prompt makes find it.
    {
      TForm2 form;
      form.Show();
      EXPECT_TRUE(form.edtPassword->Text().empty());
      form.BitBtn1->Click();
    }
    const std::string stored =
        TIniFile(dir + "/korvani.ini").ReadString("Configuration", "WayOut", "");
    EXPECT_TRUE(CheckPassword(Lower(password), stored));
    EXPECT_FALSE(CheckPassword(password + "x", stored));
    delete FotoOverloopForm;
    FotoOverloopForm = nullptr;
    ScreenSaverMode = false;
    IniFileName.clear();
  }
  EXPECT_TRUE(g_settingsMessages.empty());

  std::vector<std::string> places = {out, err};
  for (const auto& e : fs::recursive_directory_iterator(dir)) places.push_back(e.path());
  EXPECT_GE(places.size(), 3u) << "no settings file was written";
  for (const std::string& place : places) {
    const std::string text = Lower(Slurp(place));
    EXPECT_EQ(text.find(Lower(password)), std::string::npos) << place;
    EXPECT_EQ(text.find("vlinder"), std::string::npos) << place << ": part of the password";
  }
  EXPECT_NE(Slurp(dir + "/korvani.ini").find("WayOut=$argon2id$"), std::string::npos);
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::remove(out, ec);
  fs::remove(err, ec);
}

}  // namespace
