// The exit password: hashing with libsodium's Argon2id string form and the
// check against a stored hash or an old plain value. Nothing here is ever
// logged, and copies of the typed text are wiped after use.
#include "settings/Password.h"

#include <sodium.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/os/Errors.h"
#include "platform/os/Runtime.h"

namespace {

// A hash and a check stay well under a third of a second on a slow machine.
constexpr unsigned long long kOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr size_t kMemLimit = 32u << 20;

// A settings file may carry any cost in its hash. Every value libsodium's
// presets make is checked; beyond the sensitive presets a check could hang the
// prompt or exhaust memory, so such a value cannot be checked. Argon2: memory
// in KiB and memory times passes; scrypt: 128 r N bytes and r N p.
constexpr uint64_t kMaxArgonKiB = crypto_pwhash_argon2id_MEMLIMIT_SENSITIVE / 1024;
constexpr uint64_t kMaxArgonWork = kMaxArgonKiB * crypto_pwhash_argon2id_OPSLIMIT_SENSITIVE;
static_assert(crypto_pwhash_argon2i_MEMLIMIT_SENSITIVE / 1024 *
                  crypto_pwhash_argon2i_OPSLIMIT_SENSITIVE <=
              kMaxArgonWork);
constexpr uint64_t kMaxScryptBytes = crypto_pwhash_scryptsalsa208sha256_MEMLIMIT_SENSITIVE;
constexpr uint64_t kMaxScryptWork = uint64_t{8}
                                    << 20;  // r = 8, N = 2^20, p = 1 of the sensitive preset

enum class Kind { None, Argon2id, Argon2i, Scrypt, Foreign, Plain };

void InitSodium() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (sodium_init() < 0) throw EKorvani("The password library could not be started");
  });
}

// A string wiped when it goes out of scope.
struct Secret {
  std::string text;
  explicit Secret(std::string t) : text(std::move(t)) {}
  ~Secret() {
    if (!text.empty()) sodium_memzero(text.data(), text.size());
  }
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;
};

bool StartsWith(const std::string& s, const char* prefix) {
  return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// The modular form other password hashes share: "$<id>$..." with an id of
// lower-case letters, digits and "-", in the characters such hashes use, and
// long enough that no one types it as a password of their own.
bool LooksLikeForeignHash(const std::string& s) {
  if (s.size() < 20 || s[0] != '$') return false;
  const size_t idEnd = s.find('$', 1);
  if (idEnd == std::string::npos || idEnd == 1) return false;
  for (size_t i = 1; i < idEnd; ++i)
    if (!((s[i] >= 'a' && s[i] <= 'z') || (s[i] >= '0' && s[i] <= '9') || s[i] == '-'))
      return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
          std::strchr("./+=,$-", c)))
      return false;
  return true;
}

Kind KindOf(const std::string& stored) {
  if (stored.empty()) return Kind::None;
  if (StartsWith(stored, "$argon2id$")) return Kind::Argon2id;
  if (StartsWith(stored, "$argon2i$")) return Kind::Argon2i;
  if (StartsWith(stored, "$7$")) return Kind::Scrypt;
  return LooksLikeForeignHash(stored) ? Kind::Foreign : Kind::Plain;
}

// The value of "<key>=" inside an Argon2 hash's parameter field, or 0.
uint64_t HashParameter(const std::string& stored, const char* key) {
  const std::string needle = std::string(key) + "=";
  size_t pos = stored.find("$" + needle);
  if (pos == std::string::npos) pos = stored.find("," + needle);
  if (pos == std::string::npos) return 0;
  const char* digits = stored.c_str() + pos + 1 + needle.size();
  char* end = nullptr;
  const unsigned long long v = std::strtoull(digits, &end, 10);
  return end == digits ? 0 : v;
}

// One character of the base-64 alphabet scrypt's string form uses, or -1.
int Itoa64(char c) {
  static constexpr std::string_view kAlphabet =
      "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  const size_t i = kAlphabet.find(c);
  return i == std::string_view::npos ? -1 : static_cast<int>(i);
}

// A 30-bit field of five characters, lowest first.
uint64_t Itoa64Field(std::string_view five) {
  uint64_t v = 0;
  for (size_t i = 0; i < five.size(); ++i) v |= static_cast<uint64_t>(Itoa64(five[i])) << (6 * i);
  return v;
}

// libsodium's own reading of the string (through its rehash test, which
// decodes it as the check does) and the cost it names.
bool Checkable(const std::string& stored, Kind kind) {
  if (stored.size() >= crypto_pwhash_STRBYTES) return false;
  switch (kind) {
    case Kind::Argon2id:
    case Kind::Argon2i: {
      const int decoded =
          kind == Kind::Argon2id
              ? crypto_pwhash_argon2id_str_needs_rehash(stored.c_str(), kOpsLimit, kMemLimit)
              : crypto_pwhash_argon2i_str_needs_rehash(stored.c_str(), kOpsLimit, kMemLimit);
      const uint64_t memory = HashParameter(stored, "m"), passes = HashParameter(stored, "t");
      return decoded != -1 && memory > 0 && memory <= kMaxArgonKiB && passes > 0 &&
             passes <= kMaxArgonWork / memory;
    }
    case Kind::Scrypt: {
      if (crypto_pwhash_scryptsalsa208sha256_str_needs_rehash(stored.c_str(), kOpsLimit,
                                                              kMemLimit) == -1)
        return false;
      const int logN = Itoa64(stored[3]);
      if (logN < 1 || logN > 40) return false;
      const uint64_t r = Itoa64Field(std::string_view(stored).substr(4, 5));
      const uint64_t p = Itoa64Field(std::string_view(stored).substr(9, 5));
      const uint64_t n = uint64_t{1} << logN;
      return r > 0 && p > 0 && r <= kMaxScryptBytes / 128 / n && r * n <= kMaxScryptWork / p;
    }
    default:
      return false;
  }
}

// libsodium's check of an Argon2 string gives the same answer for a wrong
// password and for memory it could not get. A hash in the shape libsodium
// makes (version 19, one lane, its salt size) is therefore computed afresh
// from its parts and compared here, so that the two are told apart; any
// other shape goes to libsodium's check.
std::optional<TPasswordCheck> ArgonCheckInParts(const std::string& stored, Kind kind,
                                                const std::string& typed) {
  std::vector<std::string_view> parts;
  for (size_t begin = 0;;) {
    const size_t dollar = stored.find('$', begin);
    parts.push_back(std::string_view(stored).substr(begin, dollar - begin));
    if (dollar == std::string::npos) break;
    begin = dollar + 1;
  }
  if (parts.size() != 6 || parts[2] != "v=19") return std::nullopt;
  unsigned long long memory = 0, passes = 0, lanes = 0;
  char tail = 0;
  if (std::sscanf(std::string(parts[3]).c_str(), "m=%llu,t=%llu,p=%llu%c", &memory, &passes, &lanes,
                  &tail) != 3 ||
      lanes != 1)
    return std::nullopt;
  unsigned char salt[crypto_pwhash_SALTBYTES];
  unsigned char digest[64], computed[64];
  size_t saltLength = 0, digestLength = 0;
  if (sodium_base642bin(salt, sizeof salt, parts[4].data(), parts[4].size(), nullptr, &saltLength,
                        nullptr, sodium_base64_VARIANT_ORIGINAL_NO_PADDING) != 0 ||
      saltLength != sizeof salt ||
      sodium_base642bin(digest, sizeof digest, parts[5].data(), parts[5].size(), nullptr,
                        &digestLength, nullptr, sodium_base64_VARIANT_ORIGINAL_NO_PADDING) != 0 ||
      digestLength < crypto_pwhash_BYTES_MIN)
    return std::nullopt;
  const int alg =
      kind == Kind::Argon2id ? crypto_pwhash_ALG_ARGON2ID13 : crypto_pwhash_ALG_ARGON2I13;
  if (crypto_pwhash(computed, digestLength, typed.data(), typed.size(), salt, passes, memory * 1024,
                    alg) != 0)
    return TPasswordCheck::Unchecked;
  const bool same = sodium_memcmp(computed, digest, digestLength) == 0;
  sodium_memzero(computed, sizeof computed);
  return same ? TPasswordCheck::Match : TPasswordCheck::NoMatch;
}

// Equal texts of any length, in time that does not depend on where they differ.
bool SameSecret(const std::string& a, const std::string& b) {
  unsigned char da[crypto_generichash_BYTES];
  unsigned char db[crypto_generichash_BYTES];
  crypto_generichash(da, sizeof da, reinterpret_cast<const unsigned char*>(a.data()), a.size(),
                     nullptr, 0);
  crypto_generichash(db, sizeof db, reinterpret_cast<const unsigned char*>(b.data()), b.size(),
                     nullptr, 0);
  const bool same = sodium_memcmp(da, db, sizeof da) == 0;
  sodium_memzero(da, sizeof da);
  sodium_memzero(db, sizeof db);
  return same;
}

}  // namespace

std::string HashPassword(const std::string& typed) {
  InitSodium();
  Secret lowered(LowerCase(typed));
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, lowered.text.data(), lowered.text.size(), kOpsLimit, kMemLimit) != 0)
    throw EKorvani("Out of memory");
  return std::string(out);
}

bool IsPasswordHash(const std::string& stored) {
  const Kind kind = KindOf(stored);
  return kind == Kind::Argon2id || kind == Kind::Argon2i || kind == Kind::Scrypt;
}

bool IsPlainPassword(const std::string& stored) { return KindOf(stored) == Kind::Plain; }

bool IsUncheckablePassword(const std::string& stored) {
  const Kind kind = KindOf(stored);
  if (kind == Kind::None || kind == Kind::Plain) return false;
  InitSodium();
  return !Checkable(stored, kind);
}

TPasswordCheck VerifyPassword(const std::string& typed, const std::string& stored) {
  const Kind kind = KindOf(stored);
  if (kind == Kind::None) return TPasswordCheck::NoMatch;
  InitSodium();
  Secret lowered(LowerCase(typed));
  if (kind == Kind::Plain) {
    Secret plain(LowerCase(stored));
    return SameSecret(lowered.text, plain.text) ? TPasswordCheck::Match : TPasswordCheck::NoMatch;
  }
  if (!Checkable(stored, kind)) return TPasswordCheck::Unchecked;
  if (kind != Kind::Scrypt) {
    if (const auto inParts = ArgonCheckInParts(stored, kind, lowered.text)) return *inParts;
  }
  // scrypt's check leaves ENOMEM when it could not get its memory.
  errno = 0;
  const int rc =
      kind == Kind::Scrypt
          ? crypto_pwhash_scryptsalsa208sha256_str_verify(stored.c_str(), lowered.text.data(),
                                                          lowered.text.size())
          : crypto_pwhash_str_verify(stored.c_str(), lowered.text.data(), lowered.text.size());
  if (rc == 0) return TPasswordCheck::Match;
  return errno == ENOMEM ? TPasswordCheck::Unchecked : TPasswordCheck::NoMatch;
}

bool CheckPassword(const std::string& typed, const std::string& stored) {
  return VerifyPassword(typed, stored) == TPasswordCheck::Match;
}

std::string UncheckablePasswordMessage(const std::string& settingsFile) {
  return "The exit password in " + settingsFile +
         " cannot be checked; the show ends without asking for it";
}
