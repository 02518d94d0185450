// The exit-password check: hashes round-trip and ignore A-Z letter case,
// old plain values still match, and nothing else does.
#include <gtest/gtest.h>

#include "settings/Password.h"

TEST(Password, AHashMatchesItsPasswordInAnyLetterCase) {
  const std::string stored = HashPassword("Geheim 42!");
  EXPECT_EQ(stored.rfind("$argon2id$", 0), 0u) << stored;
  EXPECT_TRUE(IsPasswordHash(stored));
  EXPECT_EQ(stored.find("eheim"), std::string::npos);
  for (const char* typed : {"geheim 42!", "GEHEIM 42!", "gEhEiM 42!", "Geheim 42!"})
    EXPECT_TRUE(CheckPassword(typed, stored)) << typed;
  for (const char* typed : {"geheim 42", "geheim42!", "", " geheim 42!", "geheim 42!!"})
    EXPECT_FALSE(CheckPassword(typed, stored)) << typed;
}

TEST(Password, OnlyAToZAreFolded) {
  const std::string stored = HashPassword("\xC3\x84rger");  // "Ärger" in UTF-8
  EXPECT_TRUE(CheckPassword("\xC3\x84RGER", stored));
  EXPECT_FALSE(CheckPassword("\xC3\xA4rger", stored));  // "ärger": another letter
  EXPECT_TRUE(CheckPassword("\xC3\xA4Rger", "\xC3\xA4rger"));
  EXPECT_FALSE(CheckPassword("\xC3\x84rger", "\xC3\xA4rger"));
}

TEST(Password, TwoHashesOfOnePasswordDiffer) {
  const std::string a = HashPassword("same");
  const std::string b = HashPassword("SAME");
  EXPECT_NE(a, b);
  EXPECT_TRUE(CheckPassword("same", a));
  EXPECT_TRUE(CheckPassword("same", b));
}

TEST(Password, OldPlainValuesAreStillAccepted) {
  const struct {
    const char* typed;
    const char* stored;
    bool match;
  } cases[] = {
      {"geheim", "Geheim", true},  {"GEHEIM", "geheim", true}, {"geheim", "geheim ", false},
      {"gehei", "geheim", false},  {"", "geheim", false},      {"argon2id", "argon2id", true},
      {"", "", false},             {"anything", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckPassword(c.typed, c.stored), c.match) << c.typed << " / " << c.stored;
  // A plain value is never taken for its own hash, nor a hash for plain text.
  const std::string stored = HashPassword("pw");
  EXPECT_FALSE(CheckPassword(stored, stored));
  EXPECT_FALSE(IsPasswordHash("geheim"));
  EXPECT_FALSE(IsPasswordHash(""));
}

TEST(Password, TheStoredFormIsRecognised) {
  EXPECT_TRUE(IsPasswordHash("$argon2id$v=19$m=32768,t=2,p=1$c2FsdA$aGFzaA"));
  EXPECT_TRUE(IsPasswordHash("$argon2i$v=19$m=32768,t=2,p=1$c2FsdA$aGFzaA"));
  EXPECT_FALSE(IsPasswordHash("$argon2d$v=19$m=32768,t=2,p=1$c2FsdA$aGFzaA"));
  EXPECT_FALSE(IsPasswordHash("argon2id$v=19"));
  EXPECT_FALSE(IsPasswordHash("$ARGON2ID$v=19"));
}

TEST(Password, ABrokenOrCostlyStoredHashNeverMatches) {
  const std::string good = HashPassword("pw");
  // The same hash with its cost raised far beyond what a prompt can afford,
  // and hashes cut short or garbled: none may match, none may hang.
  std::string costly = good;
  const size_t m = costly.find("m=");
  ASSERT_NE(m, std::string::npos);
  costly.replace(m, costly.find(',', m) - m, "m=4194304");
  std::string manyPasses = good;
  const size_t t = manyPasses.find("t=");
  manyPasses.replace(t, manyPasses.find(',', t) - t, "t=1000000");
  for (const std::string& stored : {costly, manyPasses, good.substr(0, good.size() / 2), std::string("$argon2id$"),
                                    std::string("$argon2id$garbage"), good + std::string(200, 'A')})
    EXPECT_FALSE(CheckPassword("pw", stored)) << stored;
}
