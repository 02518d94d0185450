// Small run-time helpers under the names the program uses: one random
// generator, the command line, path helpers, file tests and conversions.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One process-wide generator. Random(n) gives 0 .. n-1; Random(0) gives 0.
int32_t Random(int32_t n);
// What Random(n) gives next, from a copy of the generator: nothing is drawn.
int32_t PeekRandom(int32_t n);
void Randomize();                 // seeds from the clock
void SetRandSeed(uint32_t seed);  // repeatable sequences for tests and tools

// The command line: ParamStr(0) is the program file, made absolute (a bare
// name through PATH), with its link name kept: links are not resolved.
void SetCommandLine(int argc, char** argv);
void SetCommandLine(const std::string& programFile, const std::vector<std::string>& args);
int ParamCount();
std::string ParamStr(int i);

// The file the running program was loaded from, links resolved (where the
// files installed beside it are); empty when the system does not say.
std::string RunningProgramFile();

// Up to and including the last "/"; empty when there is none.
std::string ExtractFilePath(const std::string& fileName);
// The extension (from the last "." after the last "/") replaced by ext.
std::string ChangeFileExt(const std::string& fileName, const std::string& ext);
// A regular file exists at the path (never a folder, FIFO, socket or device).
bool FileExists(const std::string& fileName);
bool DirectoryExists(const std::string& path);
// A regular file the process may run.
bool IsExecutableFile(const std::string& path);
// This process's id, as the system numbers processes.
uint32_t ProcessId();
// Rooted, not taken from the current folder: "/x" here; "C:/x",
// "//server/share" or "/x" on Windows.
bool IsAbsolutePath(const std::string& path);
// Leading blanks, an optional sign, then decimal or "$"/"0x" hexadecimal
// digits, within the signed 32-bit range; raises
// EKorvani("'<text>' is not a valid integer value") otherwise.
int32_t StrToInt(const std::string& text);
std::string IntToStr(int64_t v);
// Letters A to Z become a to z; every other byte stays.
std::string LowerCase(const std::string& s);
std::string UpperCase(const std::string& s);
bool SameText(const std::string& a, const std::string& b);
// The millisecond field (0 .. 999) of the current wall-clock time.
int MilliSecondOfNow();
