// The exit-password check: hashes round-trip and ignore A-Z letter case,
// old plain values still match, every hash libsodium's presets make is
// checked, and a value that cannot be checked says so instead of never
// matching.
#include <gtest/gtest.h>

#include "settings/Password.h"
#include "settings/PresetHashes.h"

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
      {"geheim", "Geheim", true},
      {"GEHEIM", "geheim", true},
      {"geheim", "geheim ", false},
      {"gehei", "geheim", false},
      {"", "geheim", false},
      {"argon2id", "argon2id", true},
      {"", "", false},
      {"anything", "", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CheckPassword(c.typed, c.stored), c.match) << c.typed << " / " << c.stored;
  // A plain value is never taken for its own hash, nor a hash for plain text.
  const std::string stored = HashPassword("pw");
  EXPECT_FALSE(CheckPassword(stored, stored));
  EXPECT_FALSE(IsPasswordHash("geheim"));
  EXPECT_FALSE(IsPasswordHash(""));
}

TEST(Password, TheStoredFormIsRecognised) {
  EXPECT_TRUE(IsPasswordHash("$argon2id$v=19$m=32768,t=2,p=1$c2FsdA$aGFzaA"));
  EXPECT_TRUE(IsPasswordHash("$argon2i$v=19$m=32768,t=2,p=1$c2FsdA$aGFzaA"));
  EXPECT_TRUE(IsPasswordHash("$7$C6..../....salt$hash"));
  EXPECT_FALSE(IsPasswordHash("$argon2d$v=19$m=32768,t=2,p=1$c2FsdA$aGFzaA"));
  EXPECT_FALSE(IsPasswordHash("argon2id$v=19"));
  EXPECT_FALSE(IsPasswordHash("$ARGON2ID$v=19"));
}

TEST(Password, EveryHashOfLibsodiumsPresetsIsChecked) {
  for (const PresetHash& h : kPresetHashes) {
    EXPECT_TRUE(IsPasswordHash(h.stored)) << h.preset;
    EXPECT_FALSE(IsUncheckablePassword(h.stored)) << h.preset;
    EXPECT_EQ(VerifyPassword("Geheim 42!", h.stored), TPasswordCheck::Match) << h.preset;
    if (!h.costly) {
      EXPECT_EQ(VerifyPassword("geheim 43!", h.stored), TPasswordCheck::NoMatch) << h.preset;
    }
  }
}

// Made by the reference argon2 tool (`echo -n 'geheim 42!' | argon2 'Korvani
// lanes 16' -id -p 4 -m 12 -t 3 -e`, and -i -p 2): hashes computed in more than
// one lane, which libsodium's presets never write, open the show too.
TEST(Password, HashesInSeveralLanesAreChecked) {
  for (const char* stored : {"$argon2id$v=19$m=4096,t=3,p=4$S29ydmFuaSBsYW5lcyAxNg$"
                             "7jo97v8fpRJYyBAlaAm1I9tP+xafA3lp2vjVrQw0D1w",
                             "$argon2i$v=19$m=4096,t=3,p=2$S29ydmFuaSBsYW5lcyAxNg$"
                             "hH0SKvG4Ij5VXIAD5Eg2mEsl5B9ptk3WIntpdygSwsc"}) {
    EXPECT_FALSE(IsUncheckablePassword(stored)) << stored;
    EXPECT_EQ(VerifyPassword("Geheim 42!", stored), TPasswordCheck::Match) << stored;
    EXPECT_EQ(VerifyPassword("geheim 43!", stored), TPasswordCheck::NoMatch) << stored;
  }
}

// Broken hashes, costs beyond the sensitive presets and hashes of other kinds
// can never be matched: they say so, and never hang the prompt. Plain values,
// also ones with dollar signs, stay plain.
TEST(Password, AValueThatCannotBeCheckedSaysSo) {
  const std::string good = kPresetHashes[1].stored;
  std::string costly = good;
  costly.replace(costly.find("m=65536"), 7, "m=4194304");
  std::string manyPasses = good;
  manyPasses.replace(manyPasses.find("t=2"), 3, "t=1000000");
  std::string sensitiveTwice =
      kPresetHashes[3].stored;  // the sensitive memory with twice its passes
  sensitiveTwice.replace(sensitiveTwice.find("t=4"), 3, "t=8");
  std::string scryptCostly = kPresetHashes[8].stored;
  scryptCostly[3] = 'K';  // N = 2^22
  const std::string uncheckable[] = {
      costly,
      manyPasses,
      sensitiveTwice,
      scryptCostly,
      good.substr(0, good.size() / 2),
      "$argon2id$",
      "$argon2id$garbage",
      good + std::string(200, 'A'),
      "$argon2i$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA",
      std::string(kPresetHashes[7].stored).substr(0, 60),
      "$2y$10$abcdefghijklmnopqrstuuQ8xZ7Xx1hC9hS8g1Y2WqfGmQZk9tW6e",      // bcrypt
      "$6$rounds=5000$saltsalt$K2YkqZ6fVbN0a4u3n1t9Wq0sY1jv8m2O4dR7cE5x",  // SHA-512 crypt
      "$argon2d$v=19$m=65536,t=2,p=1$0TnI165xKB4PuyH5cfyo8A$"
      "BobqG8bb2AtaVwRP9PQWkG1n68AvYjG2fahoYxBd8zc",
      "$y$j9T$F5Jx5fExrKuPp53xLKQ..1$X3DX6M94c7o.9agCG9G317fhZg9SqC.5i5rd.RhAtQ7",  // yescrypt
  };
  for (const std::string& stored : uncheckable) {
    EXPECT_TRUE(IsUncheckablePassword(stored)) << stored;
    EXPECT_FALSE(IsPlainPassword(stored)) << stored;
    EXPECT_EQ(VerifyPassword("geheim 42!", stored), TPasswordCheck::Unchecked) << stored;
  }
  for (const std::string plain :
       {"geheim", "$money$", "$ecret$ 42", "$abc$def$ghi", "Geheim 42!"}) {
    EXPECT_TRUE(IsPlainPassword(plain)) << plain;
    EXPECT_FALSE(IsUncheckablePassword(plain)) << plain;
    EXPECT_EQ(VerifyPassword(plain, plain), TPasswordCheck::Match) << plain;
  }
  EXPECT_FALSE(IsUncheckablePassword(""));
  EXPECT_EQ(UncheckablePasswordMessage("/opt/korvani.ini"),
            "The exit password in /opt/korvani.ini cannot be checked; the show ends without asking "
            "for it");
}
