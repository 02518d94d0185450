// TStringList as the settings reader and the picture list use it: names before
// the first "=", lookups that ignore the case of A to Z, and SetValue's rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os/StringList.h"

namespace {

// Lines go in through Add in the order given, so an index in a test is the position in the braces.
TStringList ListOf(const std::vector<std::string>& lines) {
  TStringList list;
  for (const std::string& line : lines) list.Add(line);
  return list;
}

TEST(StringList, NamesAndValuesSplitAtTheFirstEquals) {
  const TStringList list = ListOf({"f1=/a/b=c.jpg", "plain", "=lonely", "key="});
  EXPECT_EQ(list.Names(0), "f1");
  EXPECT_EQ(list.ValueFromIndex(0), "/a/b=c.jpg");
  EXPECT_EQ(list.Names(1), "plain");
  // A line without "=" and a line ending in it ("key=") both give an empty value, so the value
  // alone can't tell them apart.
  EXPECT_EQ(list.ValueFromIndex(1), "");
  EXPECT_EQ(list.Names(2), "");
  EXPECT_EQ(list.ValueFromIndex(2), "lonely");
  EXPECT_EQ(list.Names(3), "key");
  EXPECT_EQ(list.ValueFromIndex(3), "");
}

TEST(StringList, IndexOfNameFoldsOnlyAsciiLetters) {
  // The order matters: "Alpha=1" stands before "alpha=2" so that index 1 proves the first match
  // wins, and "f10=x" before "f1=y" so that a prefix match would wrongly give 4 for "f1".
  const TStringList list = ListOf({"plain", "Alpha=1", "alpha=2", "K\xC3\x89Y=3", "f10=x", "f1=y"});
  struct Case {
    const char* name;
    int index;
  } const cases[] = {
      {"alpha", 1},       {"ALPHA", 1}, {"aLpHa", 1}, {"k\xC3\x89y", 3},
      {"K\xC3\xA9Y", -1},  // the byte of "É" is not a letter A to Z
      {"f1", 5},          {"f10", 4},   {"f", -1},    {"plain", -1},  // no "=", so no name to find
      {"", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(list.IndexOfName(c.name), c.index) << c.name;
  EXPECT_EQ(list.Values("ALPHA"), "1");
  // An absent name reads as an empty string; only IndexOfName, with -1, tells it from a name whose
  // value is empty.
  EXPECT_EQ(list.Values("missing"), "");
}

TEST(StringList, SetValueReplacesAppendsOrRemoves) {
  struct Case {
    const char* what;
    std::vector<std::string> before;
    std::string name, value;
    std::vector<std::string> after;
  } const cases[] = {
      {"new name appended", {"a=1"}, "b", "2", {"a=1", "b=2"}},
      {"existing name replaced in place", {"a=1", "B=2", "c=3"}, "b", "9", {"a=1", "b=9", "c=3"}},
      {"only the first of two lines replaced", {"a=1", "a=2"}, "A", "x", {"A=x", "a=2"}},
      {"empty value removes the line", {"a=1", "b=2", "c=3"}, "B", "", {"a=1", "c=3"}},
      {"empty value for an absent name changes nothing", {"a=1"}, "z", "", {"a=1"}},
      {"a line without = is not that name", {"a"}, "a", "1", {"a", "a=1"}},
      {"value may hold =", {}, "f0", "/x=y", {"f0=/x=y"}},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh list, so no edit carries over to the next.
    TStringList list = ListOf(c.before);
    list.SetValue(c.name, c.value);
    // Whole lines are compared because a replacement also takes the caller's spelling of the name:
    // "B=2" set through "b" becomes "b=9".
    EXPECT_EQ(list.Lines(), c.after) << c.what;
  }
}

TEST(StringList, DeleteAndClear) {
  TStringList list = ListOf({"a=1", "b=2", "c=3"});
  // Later lines move down to close the gap: "c=3" goes from index 2 to 1.
  list.Delete(1);
  EXPECT_EQ(list.Lines(), (std::vector<std::string>{"a=1", "c=3"}));
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list[1], "c=3");
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.IndexOfName("a"), -1);
}

}  // namespace
