// The exit password: hashing with libsodium's Argon2id string form and the
// check against a stored hash or an old plain value. Nothing here is ever
// logged, and copies of the typed text are wiped after use.
#include "settings/Password.h"

#include <sodium.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/os/Errors.h"
#include "platform/os/Runtime.h"

namespace {

// A hash and a check stay well under a third of a second on a slow machine.
constexpr unsigned long long kOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr size_t kMemLimit = 32u << 20;

// A settings file may carry any cost in its hash; checking against an absurd
// one would hang the prompt or exhaust memory, so such a hash never matches.
constexpr unsigned long kMaxMemoryKiB = 256u << 10;
constexpr unsigned long kMaxPasses = 10;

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

bool StartsWith(const std::string& s, const char* prefix) { return s.compare(0, std::strlen(prefix), prefix) == 0; }

// The value of "<key>=" inside the hash's parameter field, or 0.
unsigned long HashParameter(const std::string& stored, const char* key) {
  const std::string needle = std::string(key) + "=";
  size_t pos = stored.find("$" + needle);
  if (pos == std::string::npos) pos = stored.find("," + needle);
  if (pos == std::string::npos) return 0;
  const char* digits = stored.c_str() + pos + 1 + needle.size();
  char* end = nullptr;
  unsigned long v = std::strtoul(digits, &end, 10);
  return end == digits ? 0 : v;
}

bool AcceptableHash(const std::string& stored) {
  if (stored.size() >= crypto_pwhash_STRBYTES) return false;
  const unsigned long memory = HashParameter(stored, "m");
  const unsigned long passes = HashParameter(stored, "t");
  return memory > 0 && memory <= kMaxMemoryKiB && passes > 0 && passes <= kMaxPasses;
}

// Equal texts of any length, in time that does not depend on where they differ.
bool SameSecret(const std::string& a, const std::string& b) {
  unsigned char da[crypto_generichash_BYTES];
  unsigned char db[crypto_generichash_BYTES];
  crypto_generichash(da, sizeof da, reinterpret_cast<const unsigned char*>(a.data()), a.size(), nullptr, 0);
  crypto_generichash(db, sizeof db, reinterpret_cast<const unsigned char*>(b.data()), b.size(), nullptr, 0);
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
  return StartsWith(stored, "$argon2id$") || StartsWith(stored, "$argon2i$");
}

bool CheckPassword(const std::string& typed, const std::string& stored) {
  if (stored.empty()) return false;
  InitSodium();
  Secret lowered(LowerCase(typed));
  if (IsPasswordHash(stored)) {
    if (!AcceptableHash(stored)) return false;
    return crypto_pwhash_str_verify(stored.c_str(), lowered.text.data(), lowered.text.size()) == 0;
  }
  Secret plain(LowerCase(stored));
  return SameSecret(lowered.text, plain.text);
}
