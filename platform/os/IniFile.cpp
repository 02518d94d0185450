// TIniFile: the settings file read and written key by key.
//
// Reading follows the private-profile rules: section and key names match
// ignoring the case of A to Z, only the first section and the first key of a
// name count, blanks around names and values are trimmed, a value wrapped whole
// in one pair of matching quotes loses them, lines starting with ";" and lines
// without "=" hold no key, a NUL byte ends a line's text, CR LF, LF and CR alone
// each end a line, and a UTF-8 byte-order mark is skipped. A file that is
// missing, unreadable, not a regular file or larger than 16 MiB reads as
// empty (and such a file is never written). A file is parsed once per state
// (device, inode, size, times): later reads of it are lookups.
//
// A write changes only the one line of its key: every other byte of the file
// (comments, unknown keys, blank lines, the byte-order mark, the line ends) is
// kept. The new contents go to a temporary file beside the real one, which is
// flushed to disk and renamed over it, so a crash or a full disk never leaves
// a half-written settings file; where the folder takes no new file, a
// writable file is rewritten in place instead.
#include "platform/os/IniFile.h"

#include <atomic>
#include <climits>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/os/AsciiText.h"
#include "platform/os/Errors.h"
#include "platform/os/StoredText.h"

namespace {

constexpr size_t kMaxValueLength = 1023;
constexpr size_t kNameBufferSize = 8192;
// A write reads and rewrites the whole file, and each change costs a full
// parse: a larger file would stall the show. Such a file reads as empty and
// cannot be written, like a file that is no regular file.
constexpr uint64_t kMaxFileBytes = uint64_t{16} << 20;
// Line end of a file that has none yet; a file keeps its own style.
constexpr std::string_view kNewFileLineEnd = "\r\n";
constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

size_t BomLength(std::string_view text) { return text.starts_with(kBom) ? kBom.size() : 0; }

enum class LineKind { Other, Section, Key };

struct Line {
  size_t begin = 0;  // first byte of the text
  size_t end = 0;    // one past the text, where the line end starts
  size_t next = 0;   // one past the line end
  LineKind kind = LineKind::Other;
  std::string_view name;   // section or key name, trimmed
  std::string_view value;  // key value, trimmed, quotes still on
  bool blank = false;      // nothing but blanks
};

// Walks the lines of a text one at a time, so that even a huge file is read
// without a table of all its lines.
class LineScanner {
 public:
  explicit LineScanner(std::string_view text) : text_(text), pos_(BomLength(text)) {}
  // Starts at the line that begins at pos.
  LineScanner(std::string_view text, size_t pos) : text_(text), pos_(pos) {}

  bool Next(Line& line) {
    if (pos_ >= text_.size()) return false;
    line = Line();
    line.begin = pos_;
    const size_t eol = text_.find_first_of("\r\n", pos_);
    line.end = eol == std::string_view::npos ? text_.size() : eol;
    line.next = line.end;
    if (line.next < text_.size()) {
      line.next +=
          (text_[line.next] == '\r' && line.next + 1 < text_.size() && text_[line.next + 1] == '\n')
              ? 2
              : 1;
    }
    pos_ = line.next;
    Classify(line);
    return true;
  }

 private:
  void Classify(Line& line) const {
    std::string_view raw = text_.substr(line.begin, line.end - line.begin);
    line.blank = Trim(raw).empty();
    std::string_view t = Trim(raw.substr(0, raw.find('\0')));
    if (t.empty() || t[0] == ';') return;
    if (t[0] == '[') {
      const size_t close = t.rfind(']');
      if (close != std::string_view::npos && close > 0) {
        line.kind = LineKind::Section;
        line.name = Trim(t.substr(1, close - 1));
      }
      return;
    }
    const size_t eq = t.find('=');
    if (eq == std::string_view::npos) return;
    line.kind = LineKind::Key;
    line.name = Trim(t.substr(0, eq));
    line.value = Trim(t.substr(eq + 1));
  }

  std::string_view text_;
  size_t pos_;
};

std::string ValueAsRead(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    v = v.substr(1, v.size() - 2);
  return std::string(v.substr(0, kMaxValueLength));
}

uint64_t FoldedHash(std::string_view name, uint32_t salt) {
  uint64_t h = 14695981039346656037ull ^ salt;
  for (char c : name) h = (h ^ static_cast<unsigned char>(LowerAscii(c))) * 1099511628211ull;
  return h ^ (h >> 29);
}

constexpr uint32_t kNoSection = UINT32_MAX;

// Lines of a text found by their name (ignoring case) and the section they
// belong to, the first line of each name winning. A slot holds the line's
// offset, its section's and the name's hash, so that even a file of the
// largest size made of short keys costs a few bytes a key.
class NameTable {
 public:
  explicit NameTable(std::string_view text) : text_(text) {}

  // False when a line of that name and section is there already.
  bool Insert(std::string_view name, uint32_t line, uint32_t section) {
    if ((used_ + 1) * 2 > slots_.size()) Grow();
    const uint32_t hash = HashOf(name, section);
    Slot& slot = slots_[Probe(name, section, hash)];
    if (slot.line != kEmpty) return false;
    slot = Slot{line, section, hash};
    ++used_;
    return true;
  }
  // The offset of the line, or kNoSection.
  uint32_t Find(std::string_view name, uint32_t section) const {
    if (slots_.empty()) return kNoSection;
    const Slot& slot = slots_[Probe(name, section, HashOf(name, section))];
    return slot.line == kEmpty ? kNoSection : slot.line;
  }

 private:
  static constexpr uint32_t kEmpty = UINT32_MAX;
  struct Slot {
    uint32_t line = kEmpty;
    uint32_t section = kNoSection;
    uint32_t hash = 0;
  };

  static uint32_t HashOf(std::string_view name, uint32_t section) {
    const uint64_t h = FoldedHash(name, section);
    return static_cast<uint32_t>(h ^ (h >> 32));
  }
  std::string_view NameAt(uint32_t offset) const {
    LineScanner scan(text_, offset);
    Line line;
    scan.Next(line);
    return line.name;
  }
  // The slot of that name and section, or the empty one where it would go.
  size_t Probe(std::string_view name, uint32_t section, uint32_t hash) const {
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (slot.line == kEmpty) return i;
      if (slot.hash == hash && slot.section == section && SameAsciiText(NameAt(slot.line), name))
        return i;
    }
  }
  void Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
    const size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
      if (s.line == kEmpty) continue;
      size_t i = s.hash & mask;
      while (slots_[i].line != kEmpty) i = (i + 1) & mask;
      slots_[i] = s;
    }
  }

  std::string_view text_;
  std::vector<Slot> slots_;
  size_t used_ = 0;
};

// One reading of the file, parsed once: every read of its keys is a lookup.
class Snapshot {
 public:
  explicit Snapshot(std::string text) : text_(std::move(text)), sections_(text_), keys_(text_) {
    // Offsets are 32 bits: the size cap keeps every file far below that.
    LineScanner scan(text_);
    Line line;
    uint32_t current = kNoSection;  // a later section of a name seen before holds no keys
    while (scan.Next(line)) {
      const auto at = static_cast<uint32_t>(line.begin);
      if (line.kind == LineKind::Section)
        current = sections_.Insert(line.name, at, kNoSection) ? at : kNoSection;
      else if (line.kind == LineKind::Key && current != kNoSection)
        keys_.Insert(line.name, at, current);
    }
  }

  bool Find(const std::string& section, const std::string& ident, std::string& value) const {
    const uint32_t header = sections_.Find(section, kNoSection);
    if (header == kNoSection) return false;
    const uint32_t at = keys_.Find(ident, header);
    if (at == kNoSection) return false;
    value = ValueAsRead(LineAt(at).value);
    return true;
  }

  // The keys of the first section of that name, in file order, as many names
  // as fit a buffer of kNameBufferSize bytes that holds each name and a zero
  // byte, and one more zero byte at the end. Each name comes with the value
  // that ReadString gives for it: that of the first key of the name.
  std::vector<std::pair<std::string, std::string>> SectionEntries(
      const std::string& section) const {
    std::vector<std::pair<std::string, std::string>> entries;
    const uint32_t header = sections_.Find(section, kNoSection);
    if (header == kNoSection) return entries;
    LineScanner scan(text_, header);
    Line line;
    scan.Next(line);  // the header itself
    size_t used = 1;  // the closing zero byte
    while (scan.Next(line) && line.kind != LineKind::Section) {
      if (line.kind != LineKind::Key || line.name.empty()) continue;
      if (used + line.name.size() + 1 > kNameBufferSize) break;
      used += line.name.size() + 1;
      entries.emplace_back(std::string(line.name),
                           ValueAsRead(LineAt(keys_.Find(line.name, header)).value));
    }
    return entries;
  }

  Snapshot(const Snapshot&) = delete;  // the tables point into text_
  Snapshot& operator=(const Snapshot&) = delete;

 private:
  Line LineAt(uint32_t offset) const {
    LineScanner scan(text_, offset);
    Line line;
    scan.Next(line);
    return line;
  }

  std::string text_;
  NameTable sections_;
  NameTable keys_;
};

std::string_view LineEndOf(std::string_view text) {
  const size_t eol = text.find_first_of("\r\n");
  if (eol == std::string_view::npos) return kNewFileLineEnd;
  if (text[eol] == '\n') return "\n";
  return (eol + 1 < text.size() && text[eol + 1] == '\n') ? "\r\n" : "\r";
}

// The text with the key set: its first line in the first section of that name
// rewritten, or a new line after the section's last non-blank line, or a new
// section at the end.
std::string WithKey(std::string_view text, const std::string& section, const std::string& ident,
                    const std::string& value) {
  const std::string_view eol = LineEndOf(text);
  LineScanner scan(text);
  Line line;
  bool inSection = false;
  Line anchor;  // last non-blank line of the section, its header at first
  while (scan.Next(line)) {
    if (line.kind == LineKind::Section) {
      if (inSection) break;
      if (SameAsciiText(line.name, section)) {
        inSection = true;
        anchor = line;
      }
      continue;
    }
    if (!inSection) continue;
    if (line.kind == LineKind::Key && SameAsciiText(line.name, ident)) {
      // The key keeps the spelling it has in the file.
      std::string out(text.substr(0, line.begin));
      out.append(line.name).append("=").append(value).append(text.substr(line.end));
      return out;
    }
    if (!line.blank) anchor = line;
  }
  const std::string keyLine = ident + "=" + value;
  if (inSection) {
    std::string out(text.substr(0, anchor.next));
    if (anchor.next == anchor.end)  // the anchor is the last line and has no line end
      out.append(eol).append(keyLine);
    else
      out.append(keyLine).append(eol);
    out.append(text.substr(anchor.next));
    return out;
  }
  std::string out(text);
  if (out.size() > BomLength(text) && out.back() != '\n' && out.back() != '\r') out.append(eol);
  out.append("[").append(section).append("]").append(eol).append(keyLine).append(eol);
  return out;
}

// Names and values are single lines: a CR, LF or NUL written into one would
// let it add keys of its own, so they are dropped.
std::string SingleLine(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (c != '\r' && c != '\n' && c != '\0') out.push_back(c);
  return out;
}

// The last file read, parsed: the show reads a few dozen keys in a row, and
// each of them would otherwise read and parse the whole file again. Our own
// writes drop it, since two writes in place within one tick of the file
// system's clock may leave size and times as they were.
struct ReadCache {
  std::mutex mutex;
  std::string path;
  TFileStamp stamp;
  std::shared_ptr<const Snapshot> snapshot;
};

ReadCache& Cache() {
  static ReadCache cache;
  return cache;
}

void ForgetReads() {
  ReadCache& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  cache.snapshot.reset();
}

std::atomic<uint64_t> g_parses{0};

std::shared_ptr<const Snapshot> EmptySnapshot() {
  static const auto empty = std::make_shared<const Snapshot>(std::string());
  return empty;
}

// The file parsed for reading; empty when it cannot be read.
std::shared_ptr<const Snapshot> LoadSnapshot(const std::string& path) {
  ReadCache& cache = Cache();
  std::shared_ptr<const Snapshot> cached;
  TFileStamp known;
  {
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (cache.snapshot && cache.path == path) {
      cached = cache.snapshot;
      known = cache.stamp;
    }
  }
  std::string text;
  TFileStamp stamp;
  bool settled = false;
  switch (ReadStoredText(path, kMaxFileBytes, cached ? &known : nullptr, text, stamp, settled)) {
    case TStoredRead::Unreadable:
      return EmptySnapshot();
    case TStoredRead::Unchanged:
      return cached;
    case TStoredRead::Read:
      break;
  }
  auto snapshot = std::make_shared<const Snapshot>(std::move(text));
  ++g_parses;
  if (!settled) return snapshot;
  std::lock_guard<std::mutex> lock(cache.mutex);
  cache.path = path;
  cache.stamp = stamp;
  cache.snapshot = snapshot;
  return snapshot;
}

bool WriteKey(const std::string& path, const std::string& section, const std::string& ident,
              const std::string& value) {
  const bool ok = RewriteStoredText(path, kMaxFileBytes, [&](const std::string& text) {
    return WithKey(text, section, ident, value);
  });
  ForgetReads();
  return ok;
}

}  // namespace

bool ParseIniInteger(const std::string& text, int32_t& value) {
  const TIntegerText parsed = ParseIntegerText(text);
  if (parsed.kind != TIntegerText::Number) return false;
  value = parsed.value;
  return true;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& ident,
                                 const std::string& def) const {
  std::string value;
  return LoadSnapshot(fileName_)->Find(section, ident, value) ? value : def;
}

void TIniFile::WriteString(const std::string& section, const std::string& ident,
                           const std::string& value) {
  if (!WriteKey(fileName_, SingleLine(section), SingleLine(ident), SingleLine(value)))
    throw EKorvani("Unable to write to " + fileName_);
}

int32_t TIniFile::ReadInteger(const std::string& section, const std::string& ident,
                              int32_t def) const {
  int32_t value;
  return ParseIniInteger(ReadString(section, ident, ""), value) ? value : def;
}

void TIniFile::WriteInteger(const std::string& section, const std::string& ident, int32_t value) {
  WriteString(section, ident, std::to_string(value));
}

bool TIniFile::ReadBool(const std::string& section, const std::string& ident, bool def) const {
  return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void TIniFile::WriteBool(const std::string& section, const std::string& ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

void TIniFile::ReadSectionValues(const std::string& section, TStringList& strings) const {
  // One snapshot serves the names and their values, so they agree.
  for (const auto& [name, value] : LoadSnapshot(fileName_)->SectionEntries(section))
    strings.SetValue(name, value);
}

std::string TIniFile::ReadProblem() const {
  if (StoredTextTooLarge(fileName_, kMaxFileBytes))
    return "Unable to read " + fileName_ + ": the file is larger than 16 MiB";
  return std::string();
}

void SetIniLockWait(std::chrono::milliseconds wait) { SetStoredTextLockWait(wait); }

uint64_t IniFileParses() { return g_parses.load(); }
