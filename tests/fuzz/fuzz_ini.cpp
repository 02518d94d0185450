// libFuzzer target for the settings file: the input is the file's text. Every
// read operation runs over the program's own sections and keys and over names
// found in the text; then one key is written and the file read again: the key
// must read back as written and every other key read before must read the same.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "platform/os/Errors.h"
#include "platform/os/IniFile.h"

namespace {

// Names tried: the program's own and up to these many found in the text.
constexpr size_t kMostSections = 2 + 3;
constexpr size_t kMostKeys = 3 + 5;

// A default no file can hold: CR ends a line.
const std::string kAbsent = "absent\r";

const std::string& SettingsPath() {
  // Never destroyed: the exit handler registered below still reads it, and
  // it would be destroyed before that handler runs.
  static const std::string& path = *new std::string([] {
    const std::string file = fuzz::ScratchFile("ini", "korvani.ini");
    std::atexit([] { fuzz::RemoveScratch(SettingsPath()); });
    return file;
  }());
  return path;
}

void WriteFile(const uint8_t* data, size_t size) { fuzz::WriteWhole(SettingsPath(), data, size); }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

// A key name that a written line can carry: a line starting with "[" or ";"
// is no key line, whatever follows.
bool Writable(const std::string& key) { return key.empty() || (key[0] != '[' && key[0] != ';'); }

// A rough pass over the text for names to read: section headers and the
// names before "=" (the reader decides what they really are).
void NamesIn(std::string_view text, std::vector<std::string>& sections,
             std::vector<std::string>& keys) {
  size_t pos = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  while (pos < text.size() && (sections.size() < kMostSections || keys.size() < kMostKeys)) {
    size_t eol = text.find_first_of("\r\n", pos);
    if (eol == std::string_view::npos) eol = text.size();
    std::string_view line = Trim(text.substr(pos, eol - pos));
    line = Trim(line.substr(0, line.find('\0')));
    pos = eol + 1;
    if (line.size() >= 2 && line.front() == '[' && line.find(']') != std::string_view::npos) {
      if (sections.size() < kMostSections)
        sections.emplace_back(Trim(line.substr(1, line.rfind(']') - 1)));
    } else if (const size_t eq = line.find('=');
               eq != std::string_view::npos && !line.starts_with(";")) {
      if (keys.size() < kMostKeys) keys.emplace_back(Trim(line.substr(0, eq)));
    }
  }
}

struct Reads {
  std::string text;
  int32_t integer = 0;
  bool boolean = false;
};

// Every read of one key; the number forms only where `forms` is set, as each
// read parses the whole file again.
Reads ReadAll(const TIniFile& ini, const std::string& section, const std::string& key, bool forms) {
  Reads r;
  r.text = ini.ReadString(section, key, kAbsent);
  if (r.text != kAbsent) {
    FUZZ_CHECK(r.text.size() <= 1023);
    FUZZ_CHECK(r.text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos);
  }
  if (!forms) return r;
  r.integer = ini.ReadInteger(section, key, -7);
  int32_t parsed;
  FUZZ_CHECK(r.integer == (ParseIniInteger(r.text, parsed) ? parsed : -7));
  r.boolean = ini.ReadBool(section, key, true);
  FUZZ_CHECK(r.boolean == (r.integer != 0));
  return r;
}

void CheckSectionValues(const TIniFile& ini, const std::string& section) {
  TStringList list;
  list.Add("keep=me");
  ini.ReadSectionValues(section, list);
  size_t bytes = 1;
  for (int i = 0; i < list.Count(); ++i) {
    const std::string name = list.Names(i);
    bytes += name.size() + 1;
    if (i == 0 && list[0] == "keep=me") continue;
    FUZZ_CHECK(!list.ValueFromIndex(i).empty());
    // A few names against ReadString: each is a parse of the whole file.
    if (i < 4 || i >= list.Count() - 4)
      FUZZ_CHECK(ini.ReadString(section, name, "") == list.Values(name));
  }
  FUZZ_CHECK(bytes <= 8192 + std::string("keep").size() + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WriteFile(data, size);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> sections = {"SoortOverloop", "Fotos"};
  std::vector<std::string> keys = {"FileFilter", "FotoBlijfTimer", "f0"};
  NamesIn(text, sections, keys);

  TIniFile ini(SettingsPath());
  std::map<std::pair<std::string, std::string>, Reads> before;
  for (const std::string& s : sections) {
    for (size_t k = 0; k < keys.size(); ++k)
      before[{s, keys[k]}] = ReadAll(ini, s, keys[k], k % 3 == 0);
    CheckSectionValues(ini, s);
  }

  // One write: to the last key name found in the text (or a fixed one), in the
  // last section found (or a fixed one, maybe new to the file), with a value
  // made from the input's bytes.
  const std::string& section = sections.back();
  std::string key = keys.back();
  for (auto k = keys.rbegin(); k != keys.rend() && !Writable(key); ++k) key = *k;
  std::string value = "v";
  for (size_t i = 0; i < size && value.size() < 24; i += 7) {
    const char c = static_cast<char>(data[i]);
    if (c >= '!' && c <= '~' && c != '"' && c != '\'') value.push_back(c);
  }
  bool wrote = true;
  try {
    ini.WriteString(section, key, value);
  } catch (const EKorvani&) {
    wrote = false;
  }
  FUZZ_CHECK(wrote);

  for (const auto& [where, old] : before) {
    const Reads now = ReadAll(ini, where.first, where.second, false);
    if (SameName(where.first, section) && SameName(where.second, key))
      FUZZ_CHECK(now.text == value);
    else
      FUZZ_CHECK(now.text == old.text);
  }
  FUZZ_CHECK(ini.ReadString(section, key, "") == value);
  for (const std::string& s : sections) CheckSectionValues(ini, s);
  return 0;
}
