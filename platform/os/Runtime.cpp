// The run-time helpers: the process-wide random generator, the command line
// with the program file made absolute, path and file tests, and the integer
// and letter-case conversions the program relies on.
#include "platform/os/Runtime.h"

#include <chrono>
#include <climits>
#include <cstdlib>
#include <random>

#include "platform/os/AsciiText.h"
#include "platform/os/Errors.h"
#include "platform/os/FolderAccess.h"

namespace {

std::mt19937& Generator() {
  static std::mt19937 generator(5489u);
  return generator;
}

std::string g_programFile;
std::vector<std::string> g_args;

// Drops "." parts and doubled slashes only: ".." stays, because removing it
// by text would be wrong across links, and links must keep their own name.
std::string TidyPath(const std::string& path) {
  std::string out;
  out.reserve(path.size());
  size_t i = 0;
  while (i < path.size()) {
    if (path[i] == '/') {
      if (out.empty() || out.back() != '/') out.push_back('/');
      ++i;
      continue;
    }
    size_t end = path.find('/', i);
    if (end == std::string::npos) end = path.size();
    if (!(end - i == 1 && path[i] == '.')) out.append(path, i, end - i);
    i = end;
  }
  return out.empty() ? std::string(".") : out;
}

std::string MakeAbsolute(const std::string& path) {
  if (IsAbsolutePath(path)) return TidyPath(path);
  std::string base = WorkingFolder();
  if (base.back() != '/') base.push_back('/');
  return TidyPath(base + path);
}

// The program file as a shell finds it: a name without "/" is looked up
// along PATH, anything else is taken relative to the current folder.
std::string ResolveProgramFile(const std::string& arg0) {
  // Nothing to go on: the running image is the best answer left.
  if (arg0.empty()) return RunningProgramFile();
  if (arg0.find('/') != std::string::npos) return MakeAbsolute(arg0);
  const char* pathEnv = std::getenv("PATH");
  std::string path = pathEnv != nullptr ? pathEnv : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string dir = path.substr(start, end - start);
    if (dir.empty()) dir = ".";  // an empty PATH entry means the current folder
    std::string candidate = dir + "/" + arg0;
    if (IsExecutableFile(candidate)) return MakeAbsolute(candidate);
    start = end + 1;
  }
  return MakeAbsolute(arg0);
}

}  // namespace

namespace {
int32_t DrawFrom(std::mt19937& generator, int32_t n) {
  if (n <= 0) return 0;
  // Draws below the threshold would favour the low remainders; skip them.
  const uint32_t range = static_cast<uint32_t>(n);
  const uint32_t threshold = static_cast<uint32_t>(-range) % range;
  uint32_t r;
  do {
    r = static_cast<uint32_t>(generator());
  } while (r < threshold);
  return static_cast<int32_t>(r % range);
}
}  // namespace

int32_t Random(int32_t n) { return DrawFrom(Generator(), n); }

int32_t PeekRandom(int32_t n) {
  std::mt19937 copy = Generator();
  return DrawFrom(copy, n);
}

void Randomize() {
  const auto ticks = std::chrono::system_clock::now().time_since_epoch().count();
  // The clock alone repeats for two copies started in the same tick; mix in
  // the system's entropy where there is any.
  uint32_t entropy = 0;
  try {
    std::random_device device;
    entropy = device();
  } catch (const std::exception&) {
  }
  std::seed_seq seq{static_cast<uint32_t>(ticks),
                    static_cast<uint32_t>(static_cast<uint64_t>(ticks) >> 32), entropy,
                    ProcessId()};
  Generator().seed(seq);
}

void SetRandSeed(uint32_t seed) { Generator().seed(seed); }

void SetCommandLine(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i] != nullptr ? argv[i] : "");
  SetCommandLine(argc > 0 && argv[0] != nullptr ? std::string(argv[0]) : std::string(), args);
}

void SetCommandLine(const std::string& programFile, const std::vector<std::string>& args) {
  g_programFile = ResolveProgramFile(programFile);
  g_args = args;
}

int ParamCount() { return static_cast<int>(g_args.size()); }

std::string ParamStr(int i) {
  if (i == 0) return g_programFile;
  if (i < 0 || i > ParamCount()) return std::string();
  return g_args[static_cast<size_t>(i - 1)];
}

std::string ExtractFilePath(const std::string& fileName) {
  size_t slash = fileName.rfind('/');
  return slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}

std::string ChangeFileExt(const std::string& fileName, const std::string& ext) {
  size_t slash = fileName.rfind('/');
  size_t dot = fileName.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return fileName + ext;
  return fileName.substr(0, dot) + ext;
}

int32_t StrToInt(const std::string& text) {
  const TIntegerText parsed = ParseIntegerText(text);
  if (parsed.kind != TIntegerText::Number)
    throw EKorvani("'" + text + "' is not a valid integer value");
  return parsed.value;
}

std::string IntToStr(int64_t v) { return std::to_string(v); }

std::string LowerCase(const std::string& s) {
  std::string out(s);
  for (char& c : out) c = LowerAscii(c);
  return out;
}

std::string UpperCase(const std::string& s) {
  std::string out(s);
  for (char& c : out) c = UpperAscii(c);
  return out;
}

bool SameText(const std::string& a, const std::string& b) { return SameAsciiText(a, b); }

int MilliSecondOfNow() {
  const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count() % 1000);
}
