// TIniFile against the settings-file contract: what reads give for a table of
// file texts, the value forms, the section listing and its name buffer, what a
// write does to the bytes of the file, and how writes fail, follow links,
// survive unwritable folders and run from several processes at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/Errors.h"
#include "platform/os/IniFile.h"
#include "platform/os/IniFixtures.h"
#include "platform/os/StoredText.h"
#include "support/Fixtures.h"
#include "support/TestFolders.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

using fixtures::Put;
using fixtures::Slurp;
using ini::IniFileTest;
using ini::kBom;

// ---------------------------------------------------------------- reading

struct ReadCase {
  const char* what;
  // A std::string and not a C string, because some of the texts contain NUL bytes that would cut a
  // C string short.
  std::string text;
  std::string section, ident;
  std::optional<std::string> value;  // nullopt: the default
};

TEST_F(IniFileTest, ReadStringFollowsThePrivateProfileRules) {
  // In these texts a header's name ends at its last bracket, so "[a]b] ;note" opens "a]b", while
  // "[T" without a bracket opens nothing and the j after it still belongs to S. Bytes outside A to
  // Z are compared as they are, so C3 89 and C3 A9, the two cases of one accented letter, are
  // different names.
  const ReadCase cases[] = {
      {"CR LF lines", "[S]\r\nk=v\r\n", "S", "k", "v"},
      {"LF lines", "[S]\nk=v\n", "S", "k", "v"},
      {"CR alone ends a line", "[S]\rk=v\rj=w", "S", "j", "w"},
      {"no final line end", "[S]\nk=v", "S", "k", "v"},
      {"section and key ignore case", "[sEcTiOn]\nKeY=v\n", "SECTION", "kEy", "v"},
      {"only A to Z fold", "[S]\nK\xC3\x89=v\n", "S", "K\xC3\xA9", std::nullopt},
      {"blanks around names and value trimmed", " \t[ S ] \n \tk \t= \tv w \t\n", "S", "k", "v w"},
      {"present but empty is empty", "[S]\nk=\n", "S", "k", ""},
      {"present but blank is empty", "[S]\nk=   \n", "S", "k", ""},
      {"absent key", "[S]\nk=v\n", "S", "j", std::nullopt},
      {"absent section", "[S]\nk=v\n", "T", "k", std::nullopt},
      {"key of another section", "[T]\nk=v\n[S]\nj=w\n", "S", "k", std::nullopt},
      {"first key wins", "[S]\nk=1\nK=2\n", "S", "k", "1"},
      {"first section only", "[S]\na=1\n[s]\nb=2\n", "S", "b", std::nullopt},
      {"first section still read", "[S]\na=1\n[s]\nb=2\n", "s", "a", "1"},
      {"comment line", "[S]\n;k=v\n", "S", "k", std::nullopt},
      {"indented comment line", "[S]\n  ;k=v\n", "S", ";k", std::nullopt},
      {"line without =", "[S]\nk\n", "S", "k", std::nullopt},
      {"value holds =", "[S]\nk=a=b\n", "S", "k", "a=b"},
      {"a ; inside a value is text", "[S]\nk=*.jpg;*.bmp ; x\n", "S", "k", "*.jpg;*.bmp ; x"},
      {"double quotes stripped", "[S]\nk=\" a b \"\n", "S", "k", " a b "},
      {"single quotes stripped", "[S]\nk='x'\n", "S", "k", "x"},
      {"unmatched quotes kept", "[S]\nk=\"x'\n", "S", "k", "\"x'"},
      {"a lone quote kept", "[S]\nk=\"\n", "S", "k", "\""},
      {"byte-order mark skipped", kBom + "[S]\r\nk=v\r\n", "S", "k", "v"},
      {"section name runs to the last ]", "[a]b] ;note\nk=v\n", "a]b", "k", "v"},
      {"header without ] opens no section", "[S]\nk=1\n[T\nj=2\n", "S", "j", "2"},
      {"keys before any section belong to none", "k=v\n[S]\n", "S", "k", std::nullopt},
      {"a NUL ends the line's text", "[S]\nk=a\0b\nj=c\n"s, "S", "k", "a"},
      {"lines after a NUL still read", "[S]\nk=a\0b\nj=c\n"s, "S", "j", "c"},
      {"empty section name", "[]\nk=v\n", "", "k", "v"},
      {"binary junk", "\x01\x02[\xff\xfe]=\x80\n\x00\x00"s, "S", "k", std::nullopt},
  };
  for (const ReadCase& c : cases) {
    // One path is rewritten for every case, so a reading kept from the text before would show up
    // as a wrong value.
    Put(path_, c.text);
    // The default is a text that no case stores, which keeps an absent key apart from one that is
    // present but empty.
    EXPECT_EQ(TIniFile(path_).ReadString(c.section, c.ident, "<default>"),
              c.value.value_or("<default>"))
        << c.what;
  }
}

TEST_F(IniFileTest, ValuesAreCutAt1023Characters) {
  // The lengths stand on both sides of the limit: 1023 characters come back whole and 1024 lose
  // one. Reading j as well shows that the cut only shortens the value; the rest of the long line
  // is skipped and not taken for a line of its own.
  for (size_t length : {size_t{1022}, size_t{1023}, size_t{1024}, size_t{100000}}) {
    Put(path_, "[S]\r\nk=" + std::string(length, 'x') + "\r\nj=after\r\n");
    const TIniFile ini(path_);
    EXPECT_EQ(ini.ReadString("S", "k", ""), std::string(std::min<size_t>(length, 1023), 'x'))
        << length;
    EXPECT_EQ(ini.ReadString("S", "j", ""), "after") << length;
  }
}

TEST_F(IniFileTest, MissingOrUnusableFileGivesEveryDefault) {
  const std::string missingFolder = dir_ + "/nowhere/korvani.ini";
  const std::string fifo = MakeSpecialFile(dir_, "fifo.ini");
  ASSERT_FALSE(fifo.empty());
  // A FIFO must not block the reader: opened without waiting, it is no file.
  for (const std::string& p : {path_, missingFolder, dir_, fifo}) {
    const TIniFile ini(p);
    EXPECT_EQ(ini.ReadString("S", "k", "def"), "def") << p;
    EXPECT_EQ(ini.ReadInteger("S", "k", -3), -3) << p;
    EXPECT_TRUE(ini.ReadBool("S", "k", true)) << p;
    EXPECT_FALSE(ini.ReadBool("S", "k", false)) << p;
    TStringList list;
    // A line put in beforehand shows that listing an absent section leaves the caller's list as it
    // was instead of clearing it.
    list.Add("keep=1");
    ini.ReadSectionValues("S", list);
    EXPECT_EQ(list.Lines(), std::vector<std::string>{"keep=1"}) << p;
  }
  EXPECT_FALSE(fs::exists(path_)) << "a read created the file";
  // rfind with position 0 asks whether the FIFO's path begins with dir_; only then does the FIFO
  // belong in the listing of that folder.
  EXPECT_EQ(FolderEntries(dir_), fifo.rfind(dir_, 0) == 0 ? std::vector<std::string>{"fifo.ini"}
                                                          : std::vector<std::string>{});
}

TEST_F(IniFileTest, ReadsLeaveTheFileAlone) {
  const std::string text = "; c\r\n[S]\r\nk=v\r\n";
  Put(path_, text);
  // Reads the file only for the stamp that comes with it; the text and the settled flag are thrown
  // away.
  const auto stamp = [](const std::string& p) {
    std::string read;
    TFileStamp s;
    bool settled = false;
    ReadStoredText(p, uint64_t{1} << 20, nullptr, read, s, settled);
    return s;
  };
  const TFileStamp before = stamp(path_);
  // The stamp must come from a file that was really read, or two stamps of failed reads could be
  // equal and prove nothing.
  ASSERT_GE(before.Size, 0);
  const TIniFile ini(path_);
  ini.ReadString("S", "k", "");
  ini.ReadInteger("S", "x", 0);
  TStringList list;
  ini.ReadSectionValues("S", list);
  EXPECT_EQ(Slurp(path_), text);
  EXPECT_EQ(stamp(path_), before);  // the same file, its size and times unchanged
  // A lock or temporary file left by a read would appear here as a second entry.
  EXPECT_EQ(FolderEntries(dir_), std::vector<std::string>{"korvani.ini"});
}

// A plain reading of one key, line by line from the top: the reference that
// the parsed file is held to.
std::optional<std::string> ReferenceRead(std::string_view text, const std::string& section,
                                         const std::string& ident) {
  // Line ends and NUL are not blanks here, since the loop below cuts the line at them before
  // trimming.
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; };
  const auto trim = [&](std::string_view v) {
    while (!v.empty() && blank(v.front())) v.remove_prefix(1);
    while (!v.empty() && blank(v.back())) v.remove_suffix(1);
    return v;
  };
  // Only A to Z are folded, by adding 32 ('K' is 75 and 'k' is 107). Going by byte value keeps the
  // result independent of the locale and leaves bytes above 127 unchanged.
  const auto same = [](std::string_view a, std::string_view b) {
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return fold(x) == fold(y); });
  };
  if (text.starts_with(kBom)) text.remove_prefix(kBom.size());
  // True while the lines being read belong to the first section of the wanted name; keys met
  // before that are passed over.
  bool in = false;
  while (!text.empty()) {
    const size_t eol = text.find_first_of("\r\n");
    std::string_view line = text.substr(0, eol);
    // A last line without a line end empties the text, which ends the loop. Otherwise the line end
    // is dropped too: in "a\r\nb" eol is 1 and CR with LF counts as two, so three bytes go and "b"
    // remains; a CR or LF alone counts as one.
    if (eol == std::string_view::npos)
      text = {};
    else
      text.remove_prefix(
          eol + (text[eol] == '\r' && eol + 1 < text.size() && text[eol + 1] == '\n' ? 2 : 1));
    // The cut at the first NUL comes before the trim, so blanks just ahead of the NUL go as well.
    // Without a NUL, find gives npos and substr keeps the whole line.
    line = trim(line.substr(0, line.find('\0')));
    // The line is already trimmed, so an indented semicolon also makes a comment.
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      // Searching from the right gives the last bracket: in "[a]b]" close is 4 and the name is the
      // three characters from index 1, "a]b". A header without a bracket is skipped before the
      // check below, so it does not end the current section.
      const size_t close = line.rfind(']');
      if (close == std::string_view::npos || close == 0) continue;
      // Any complete header after the wanted section ends the search, which is why a second
      // section of the same name is not reached.
      if (in) return std::nullopt;
      in = same(trim(line.substr(1, close - 1)), section);
      continue;
    }
    // The first "=" divides key and value, so "k=a=b" gives the value "a=b".
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos || !in || !same(trim(line.substr(0, eq)), ident)) continue;
    std::string_view v = trim(line.substr(eq + 1));
    // At least two characters are needed, or a lone quote would count as its own partner. One
    // matching pair is taken off, and blanks inside it stay because the trim came earlier.
    if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0])
      v = v.substr(1, v.size() - 2);
    // The limit applies after the quotes are gone, so they do not use up any of the 1023
    // characters.
    return std::string(v.substr(0, 1023));
  }
  return std::nullopt;
}

// Random files of a few names in mixed case, repeated sections and keys,
// comments, junk and every line end: each key reads as the plain reading
// gives it, and a section's listing agrees with its keys.
TEST_F(IniFileTest, ParsedReadsAgreeWithAPlainReadingOnRandomFiles) {
  // Few names in mixed case make repeated sections and keys likely. " a " is trimmed when it
  // stands in a file, but a name asked for is compared as given, so asking for " a " finds
  // nothing.
  const std::vector<std::string> names = {"a", "A", "b", "B", "ab", "aB", "", " a "};
  const std::vector<std::string> ends = {"\r\n", "\n", "\r"};
  // A fixed seed gives the same 400 files on every run, so a failure can be repeated.
  std::mt19937 rng(15);
  const auto pick = [&](const std::vector<std::string>& v) { return v[rng() % v.size()]; };
  for (int file = 0; file < 400; ++file) {
    std::string text = rng() % 8 == 0 ? kBom : "";
    const int lines = static_cast<int>(rng() % 24);
    for (int i = 0; i < lines; ++i) {
      // Two cases in seven write a header, two a plain key, and one each a quoted value, a
      // comment, and junk or a line with a NUL.
      switch (rng() % 7) {
        case 0:
        case 1:
          text += "[" + pick(names) + "]";
          break;
        case 2:
        case 3:
          // The value carries the line's number, so reading the wrong one of two equal keys gives
          // a different text and is noticed.
          text += pick(names) + "=v" + std::to_string(i);
          break;
        case 4:
          text += pick(names) + " = '" + std::to_string(i) + "'";
          break;
        case 5:
          text += ";" + pick(names) + "=c";
          break;
        default:
          text += rng() % 2 ? "junk" : "x=\0y"s;
          break;
      }
      // Every line but the last gets a random line end; the last gets one about half the time,
      // which covers files that stop in the middle of a line.
      if (i + 1 < lines || rng() % 2) text += pick(ends);
    }
    Put(path_, text);
    const TIniFile ini(path_);
    for (const std::string& section : names) {
      for (const std::string& ident : names)
        ASSERT_EQ(ini.ReadString(section, ident, "<default>"),
                  ReferenceRead(text, section, ident).value_or("<default>"))
            << "[" << section << "] " << ident << " in " << ::testing::PrintToString(text);
      TStringList list;
      ini.ReadSectionValues(section, list);
      // Every name listed must carry the value a single read of that name gives. For a repeated
      // key that is the first one's value, whichever spelling the list holds.
      for (int i = 0; i < list.Count(); ++i)
        ASSERT_EQ(list.ValueFromIndex(i), ReferenceRead(text, section, list.Names(i)).value_or(""))
            << ::testing::PrintToString(text);
    }
  }
}

// Waits until a file just written counts as settled (its change time lies
// behind the clock that stamps files), the state in which a reading of it is
// kept: a few milliseconds, bounded.
void WaitUntilSettled(const std::string& path) {
  // With at least a millisecond of sleep in each round, the wait gives up after some three seconds
  // instead of hanging the test run.
  for (int i = 0; i < 3000; ++i) {
    std::string text;
    TFileStamp stamp;
    bool settled = false;
    // A failed ASSERT leaves only this function, which has to return void for it; the calling test
    // goes on.
    ASSERT_EQ(ReadStoredText(path, uint64_t{16} << 20, nullptr, text, stamp, settled),
              TStoredRead::Read);
    if (settled) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  FAIL() << "the clock did not move past the file's change time";
}

// The show reads a few dozen keys in a row; each must not read and parse the
// whole file again. A change of the file, ours or another program's, is seen
// at the next read.
TEST_F(IniFileTest, ARunOfReadsParsesTheFileOnceUntilItChanges) {
  std::string text = "[Timers]\r\nFotoBlijfTimer=7\r\n[Fotos]\r\n";
  // 20000 keys give the parse real work and put F19999 far down the file, beyond what a reader of
  // only the first part would find.
  for (int i = 1; i <= 20000; ++i)
    text += "f" + std::to_string(i) + "=/pictures/p" + std::to_string(i) + ".jpg\r\n";
  text += "[SoortOverloop]\r\nOverloop=crumble\r\n[soortoverloop]\r\nSpiegelen=1\r\n";
  Put(path_, text);
  // Must come before the count starts: a reading of an unsettled file is not kept, so several of
  // the reads below could each parse again.
  WaitUntilSettled(path_);
  const uint64_t before = IniFileParses();
  // Ten objects with five calls each may add only one parse, so the kept reading has to be shared
  // between objects and not held by each one.
  for (int i = 0; i < 10; ++i) {
    const TIniFile ini(path_);  // a fresh object per batch, as the windows make them
    EXPECT_EQ(ini.ReadInteger("Timers", "FotoBlijfTimer", 5), 7);
    EXPECT_EQ(ini.ReadString("soortoverloop", "OVERLOOP", ""), "crumble");
    // Spiegelen stands only under the second spelling of the section, which is not read, so the
    // default comes back.
    EXPECT_EQ(ini.ReadString("SoortOverloop", "Spiegelen", "<default>"), "<default>");
    EXPECT_EQ(ini.ReadString("Fotos", "F19999", ""), "/pictures/p19999.jpg");
    TStringList list;
    ini.ReadSectionValues("Fotos", list);
    EXPECT_EQ(list.Values("f1"), "/pictures/p1.jpg");
  }
  // Only the difference counts, because the counter may already hold parses made before this
  // point.
  EXPECT_EQ(IniFileParses() - before, 1u);

  TIniFile ini(path_);
  // The write changes the file behind the kept reading, and the next read through the same object
  // must give 8 and not the kept 7.
  ini.WriteString("Timers", "FotoBlijfTimer", "8");
  EXPECT_EQ(ini.ReadInteger("Timers", "FotoBlijfTimer", 5), 8);
  // Changes in place of the same size, each read at once: a reading of a file
  // whose change the clock has not yet passed is never kept.
  const std::string small[2] = {"[S]\r\nk=1\r\n", "[S]\r\nk=2\r\n"};
  // Both texts have the same length, so size alone cannot show the change. Round 0 writes k=1 and
  // expects "1", round 1 writes k=2 and expects "2", and so on in turn.
  for (int i = 0; i < 200; ++i) {
    Put(path_, small[i % 2]);
    ASSERT_EQ(ini.ReadString("S", "k", ""), std::to_string(i % 2 + 1)) << i;
  }
}

TEST_F(IniFileTest, AFileOverTheSizeCapNamesItsProblem) {
  Put(path_, "[S]\r\nk=v\r\n");
  EXPECT_EQ(TIniFile(path_).ReadProblem(), "");
  // A missing file is an ordinary state with defaults for every key, so it is not reported as a
  // problem.
  EXPECT_EQ(TIniFile(dir_ + "/missing.ini").ReadProblem(), "");
  // Growing the file to one byte over the cap, 16777217 bytes, keeps the valid text at its start.
  // The default read below therefore comes from the size and not from the contents.
  fs::resize_file(path_, (uintmax_t{16} << 20) + 1);
  EXPECT_EQ(TIniFile(path_).ReadString("S", "k", "def"), "def");
  EXPECT_EQ(TIniFile(path_).ReadProblem(),
            "Unable to read " + path_ + ": the file is larger than 16 MiB");
}

// ---------------------------------------------------------------- value forms

TEST(IniInteger, ParseTable) {
  struct Case {
    std::string text;
    // nullopt means that the text must be refused.
    std::optional<int32_t> value;
  } const cases[] = {
      {"10", 10},
      {"0", 0},
      {"00012", 12},
      {"+10", 10},
      {"-10", -10},
      {"  42", 42},
      {"\t 42", 42},
      {"0x0A", 10},
      {"0X0a", 10},
      {"$0A", 10},
      {"$ff", 255},
      {"-$A", -10},
      {"0x7FFFFFFF", INT32_MAX},
      {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"-$80000000", INT32_MIN},
      {"0x", std::nullopt},
      {"0X", std::nullopt},
      {"$", std::nullopt},
      {"ten", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"10x", std::nullopt},
      {"1 2", std::nullopt},
      {"42 ", std::nullopt},
      {"0x1G", std::nullopt},
      {"x1A", std::nullopt},
      {"0xx1", std::nullopt},
      {"--1", std::nullopt},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"0x80000000", std::nullopt},
      {"$FFFFFFFF", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"1.5", std::nullopt},
  };
  for (const Case& c : cases) {
    // No case expects 12345, so a parse that reports success without storing its result is caught.
    int32_t v = 12345;
    const bool ok = ParseIniInteger(c.text, v);
    EXPECT_EQ(ok, c.value.has_value()) << "'" << c.text << "'";
    // Both sides are checked before the optional is opened, so a mismatch is reported by the line
    // above and does not go on to read an empty optional.
    if (ok && c.value) {
      EXPECT_EQ(v, *c.value) << "'" << c.text << "'";
    }
  }
}

// A number decides by being zero or not, so "2" and "-1" are true and "0x0" is false whatever the
// default. Text that is no number, such as "yes" or "0x", leaves the default to decide. In the
// quoted case the quotes go first and the blanks inside then count as leading ones, which gives 7.
TEST_F(IniFileTest, ReadIntegerAndReadBoolUseTheIntegerForm) {
  struct Case {
    std::string stored;
    int32_t integer;  // ReadInteger with default 5
    bool boolTrue;    // ReadBool with default true
    bool boolFalse;   // ReadBool with default false
  } const cases[] = {
      {"0x0A", 10, true, true}, {"$0A", 10, true, true},    {"0x", 5, true, false},
      {"ten", 5, true, false},  {"2", 2, true, true},       {"yes", 5, true, false},
      {"0", 0, false, false},   {"1", 1, true, true},       {"-1", -1, true, true},
      {"", 5, true, false},     {"\"  7\"", 7, true, true}, {"0x0", 0, false, false},
  };
  for (const Case& c : cases) {
    Put(path_, "[Timers]\r\nFotoBlijfTimer=" + c.stored + "\r\n");
    const TIniFile ini(path_);
    EXPECT_EQ(ini.ReadInteger("Timers", "FotoBlijfTimer", 5), c.integer) << c.stored;
    EXPECT_EQ(ini.ReadBool("Timers", "FotoBlijfTimer", true), c.boolTrue) << c.stored;
    EXPECT_EQ(ini.ReadBool("Timers", "FotoBlijfTimer", false), c.boolFalse) << c.stored;
  }
}

TEST_F(IniFileTest, IntegersAndBooleansAreWrittenAsDecimalText) {
  TIniFile ini(path_);
  ini.WriteInteger("S", "neg", -5);
  ini.WriteInteger("S", "min", INT32_MIN);
  ini.WriteInteger("S", "max", INT32_MAX);
  ini.WriteBool("S", "t", true);
  ini.WriteBool("S", "f", false);
  // Keys stand in the order in which they were first written, and booleans are stored as 1 and 0,
  // the form ReadBool takes back below.
  EXPECT_EQ(Slurp(path_), "[S]\r\nneg=-5\r\nmin=-2147483648\r\nmax=2147483647\r\nt=1\r\nf=0\r\n");
  EXPECT_EQ(ini.ReadInteger("S", "min", 0), INT32_MIN);
  EXPECT_TRUE(ini.ReadBool("S", "t", false));
  EXPECT_FALSE(ini.ReadBool("S", "f", true));
}

// ---------------------------------------------------------------- section listing

TEST_F(IniFileTest, ReadSectionValuesSetsEachNameInFileOrder) {
  // Holds what a listing has to deal with: a key repeated in other case, an empty value, a
  // commented key, a line without "=", blanks around name and value, and the section's name a
  // second time.
  Put(path_,
      "[Fotos]\r\nf1=a\r\nF1=b\r\nf2=\r\n; f9=c\r\nnoequals\r\nf3 = c \r\n"
      "[Other]\r\nf4=d\r\n[fotos]\r\nf5=e\r\n");
  TStringList list;
  // f2 is also a name in the section and x is not, so the first line shows what the listing does
  // to an old entry and the second that foreign entries stay.
  list.Add("f2=old");
  list.Add("x=keep");
  TIniFile(path_).ReadSectionValues("FOTOS", list);
  // F1 reads the first f1's value and takes over its line; the empty f2 drops
  // the line it had; the second [fotos] is never reached.
  EXPECT_EQ(list.Lines(), (std::vector<std::string>{"x=keep", "F1=a", "f3=c"}));

  TStringList absent;
  absent.Add("x=keep");
  // With no section to list, the caller's lines come back unchanged.
  TIniFile(path_).ReadSectionValues("Nothing", absent);
  EXPECT_EQ(absent.Lines(), std::vector<std::string>{"x=keep"});
}

TEST_F(IniFileTest, ReadSectionValuesReadsOnlyTheNamesThatFitTheBuffer) {
  // f1 .. f1549 with their zero bytes and the closing one take 8188 bytes of
  // the 8192; f1550 no longer fits.
  for (int last : {1549, 1550, 2000}) {
    // Each name takes its length and a zero byte: 9 names of 3 bytes, 90 of 4, 900 of 5 and 550 of
    // 6 make 27 + 360 + 4500 + 3300 = 8187, and the closing zero makes 8188. f1550 would need 6
    // more and pass 8192.
    std::string text = "[Fotos]\r\n";
    for (int n = 1; n <= last; ++n)
      text += "f" + std::to_string(n) + "=/p/" + std::to_string(n) + ".jpg\r\n";
    Put(path_, text);
    TStringList list;
    TIniFile(path_).ReadSectionValues("Fotos", list);
    // The same count for all three files: names past the limit are left out whole, and no
    // shortened name appears as an entry.
    EXPECT_EQ(list.Count(), 1549) << last;
    EXPECT_EQ(list.Values("f1549"), "/p/1549.jpg") << last;
    EXPECT_EQ(list.IndexOfName("f1550"), -1) << last;
  }
  // Longer names fill the buffer sooner: 8191 bytes hold 546 names of 14
  // characters with their zero bytes, not 547.
  std::string text = "[S]\n";
  // The number is filled up with zeros to eight digits, so 7 gives "key00000007pad" and all names
  // have the same length. At 15 bytes each, 546 names take 8190 of the 8191 bytes, and one more
  // does not fit.
  for (int n = 0; n < 600; ++n)
    text += "key" + std::string(8 - std::to_string(n).size(), '0') + std::to_string(n) + "pad=v\n";
  Put(path_, text);
  TStringList list;
  TIniFile(path_).ReadSectionValues("S", list);
  EXPECT_EQ(list.Count(), 546);
}

// ---------------------------------------------------------------- writing

TEST_F(IniFileTest, WritesInTheDialogsOrderMakeTheExampleFile) {
  // No file exists yet; the first write creates it, with CR LF line ends.
  TIniFile ini(path_);
  ini.WriteInteger("Configuration", "ActiveTabsheet", 1);
  // An empty value is stored as "WayOut=" and not left out, so a later read finds it empty instead
  // of falling back to a default.
  ini.WriteString("Configuration", "WayOut", "");
  ini.WriteBool("SoortOverloop", "Automatisch", false);
  ini.WriteInteger("Timers", "FotoBlijfTimer", 5);
  // Timers has been written by now, yet this key joins the SoortOverloop section above it.
  // Sections stand in the order of their first write, and later keys go to the end of their own
  // section.
  ini.WriteBool("SoortOverloop", "WillekeurigeVolgorde", true);
  ini.WriteBool("SoortOverloop", "FotoPassendMaken", true);
  ini.WriteBool("SoortOverloop", "Spiegelen", false);
  ini.WriteBool("SoortOverloop", "FotonaamTonen", false);
  ini.WriteString("SoortOverloop", "Overloop", "crumble");
  ini.WriteString("Fotos", "f0", "C:\\Pictures");
  ini.WriteString("SoortOverloop", "FileFilter", "*.jpg;*.bmp");
  ini.WriteString("Background", "Image", "");
  ini.WriteInteger("Background", "ImagePosition", 0);
  ini.WriteInteger("Background", "Color", 0);
  EXPECT_EQ(Slurp(path_),
            "[Configuration]\r\nActiveTabsheet=1\r\nWayOut=\r\n"
            "[SoortOverloop]\r\nAutomatisch=0\r\nWillekeurigeVolgorde=1\r\nFotoPassendMaken=1\r\n"
            "Spiegelen=0\r\nFotonaamTonen=0\r\nOverloop=crumble\r\nFileFilter=*.jpg;*.bmp\r\n"
            "[Timers]\r\nFotoBlijfTimer=5\r\n"
            "[Fotos]\r\nf0=C:\\Pictures\r\n"
            "[Background]\r\nImage=\r\nImagePosition=0\r\nColor=0\r\n");
  // Writing the same batch again changes nothing.
  const std::string once = Slurp(path_);
  // Names in other case find the existing lines, and the spelling in the file is kept, so not a
  // byte changes.
  ini.WriteInteger("configuration", "activetabsheet", 1);
  ini.WriteString("SOORTOVERLOOP", "overloop", "crumble");
  EXPECT_EQ(Slurp(path_), once);
}

TEST_F(IniFileTest, AWriteChangesOnlyItsOwnLine) {
  struct Case {
    const char* what;
    // The file before the write. Its line end sets the style of added lines: a file with CR alone
    // gets "b=2\r", and an empty one gets CR LF.
    std::string before;
    std::string section, ident, value;
    // The whole file afterwards, byte for byte. A new key goes after the section's last line that
    // is not blank, so in the second case c lands before the empty line. A last line without a
    // line end stays so when a key is added after it, but a new section is written with one.
    std::string after;
  } const cases[] = {
      {"rewritten in place, key keeps its spelling", "; c\r\n[S]\r\nA=1\r\n  k = old \r\nB=2\r\n",
       "s", "K", "new", "; c\r\n[S]\r\nA=1\r\nk=new\r\nB=2\r\n"},
      {"new key after the section's last line", "[S]\na=1\n\n[T]\nb=2\n", "S", "c", "3",
       "[S]\na=1\nc=3\n\n[T]\nb=2\n"},
      {"new key after a closing comment", "[S]\na=1\n; end\n[T]\n", "S", "b", "2",
       "[S]\na=1\n; end\nb=2\n[T]\n"},
      {"new key under a bare header", "[S]\n[T]\n", "S", "a", "1", "[S]\na=1\n[T]\n"},
      {"new key at a last line without line end", "[S]\na=1", "S", "b", "2", "[S]\na=1\nb=2"},
      {"new section after a last line without line end", "[S]\na=1", "T", "b", "2",
       "[S]\na=1\n[T]\nb=2\n"},
      {"new section keeps unknown ones", "[X]\r\nodd line\r\n", "S", "a", "1",
       "[X]\r\nodd line\r\n[S]\r\na=1\r\n"},
      {"CR-only file stays CR-only", "[S]\ra=1\r", "S", "b", "2", "[S]\ra=1\rb=2\r"},
      {"byte-order mark kept", kBom + "[S]\r\na=1\r\n", "S", "a", "2", kBom + "[S]\r\na=2\r\n"},
      {"byte-order mark alone", kBom, "S", "a", "1", kBom + "[S]\r\na=1\r\n"},
      {"empty file", "", "S", "a", "1", "[S]\r\na=1\r\n"},
      {"first section only", "[S]\na=1\n[s]\nb=1\n", "S", "b", "2", "[S]\na=1\nb=2\n[s]\nb=1\n"},
      {"first key only", "[S]\na=1\nA=2\n", "S", "a", "9", "[S]\na=9\nA=2\n"},
      {"a comment is no key", "[S]\n;a=1\n", "S", "a", "2", "[S]\n;a=1\na=2\n"},
      {"keys before any section are no keys of it", "a=1\n[S]\n", "S", "a", "2", "a=1\n[S]\na=2\n"},
      {"empty value", "[S]\na=1\n", "S", "a", "", "[S]\na=\n"},
      {"line breaks and NULs cannot add lines", "[S]\na=0\n", "S", "a", "x\r\n[Evil]\r\nb=1\0z"s,
       "[S]\na=x[Evil]b=1z\n"},
      {"line breaks in names dropped too", "", "S\n[T]", "k\r\nj", "v", "[S[T]]\r\nkj=v\r\n"},
  };
  for (const Case& c : cases) {
    // Every case starts from its own full text, so nothing written by the case before it can carry
    // over.
    Put(path_, c.before);
    // CR, LF and NUL are dropped from names and values, so the value with "[Evil]" in it ends up
    // as the single line "a=x[Evil]b=1z" and opens no section.
    TIniFile(path_).WriteString(c.section, c.ident, c.value);
    EXPECT_EQ(Slurp(path_), c.after) << c.what;
  }
}

TEST_F(IniFileTest, ReadsGiveBackWhatWasWritten) {
  Put(path_, "[A]\nx=1\n[B]\n");
  TIniFile ini(path_);
  // These cover an existing key, a new key, a new key under a bare header and a new section. The
  // last pair is the first again in other case, so it must overwrite x and not add a second key.
  const std::pair<std::string, std::string> keys[] = {
      {"A", "x"}, {"A", "y"}, {"B", "x"}, {"C", "z"}, {"a", "X"}};
  int n = 0;
  for (const auto& [section, ident] : keys) {
    // Each write has a value of its own, v1 to v5, so a read that returned an earlier write's
    // value would be noticed.
    const std::string value = "v" + std::to_string(++n);
    ini.WriteString(section, ident, value);
    EXPECT_EQ(ini.ReadString(section, ident, "<default>"), value) << section << "/" << ident;
  }
  // Read again after all five writes: y keeps its v2, untouched by the later ones, while x has
  // gone from v1 to v5.
  EXPECT_EQ(ini.ReadString("A", "y", ""), "v2");
  EXPECT_EQ(ini.ReadString("A", "x", ""), "v5");
  EXPECT_EQ(ini.ReadString("Evil", "b", "<default>"), "<default>");
}

// ---------------------------------------------------------------- failures and durability

TEST_F(IniFileTest, WritesWhereNoFileCanBeFailWithTheMessage) {
  const std::string missingFolder = dir_ + "/nowhere/korvani.ini";
  const std::string folder = dir_ + "/folder.ini";
  // A folder standing where the file should be cannot be replaced by one, so the write has to fail
  // and leave the folder in place.
  fs::create_directory(folder);
  for (const std::string& p : {missingFolder, folder})
    EXPECT_EQ(WriteOutcome(p, "S", "k", "v"), "raised: Unable to write to " + p);
  // Only the folder made above is there: the failed writes left no temporary file and did not
  // create the missing "nowhere" folder.
  EXPECT_EQ(FolderEntries(dir_), std::vector<std::string>{"folder.ini"});
  EXPECT_TRUE(fs::is_empty(folder));
}

}  // namespace
