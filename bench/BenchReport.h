// The results table: each case names its reference and goal; the benchmark
// runs fill in the medians of "<case>/ours" and "<case>/reference", and the
// table is printed as markdown and written as results.tsv.
#pragma once
#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

struct TBenchCase {
  std::string Name;
  std::string Reference;
  double Goal = 1.0;  // ours / reference must be at most this
  double Ours = NAN;
  double Ref = NAN;
  std::string Unit = "ms";
};

class TBenchTable {
 public:
  TBenchCase& Add(const std::string& name, const std::string& reference, double goal);
  TBenchCase* Find(const std::string& name);
  const std::vector<TBenchCase>& Cases() const { return cases_; }
  std::string Markdown() const;
  void WriteTsv(const std::string& path) const;

 private:
  std::vector<TBenchCase> cases_;
};

// One timed run of a side: returns the seconds it measured itself (the thread's
// CPU clock around the work only; set-up before and after is left out).
using TTimedBody = std::function<double()>;

// Registers "<name>/ours" and "<name>/reference" with Google Benchmark.
void RegisterPair(TBenchTable& table, const std::string& name, const std::string& reference,
                  double goal, TTimedBody ours, TTimedBody ref, int iterations, int repetitions);

// The thread's CPU clock in seconds.
double CpuSeconds();

// Hears the medians of the repeated runs and keeps them in the table.
class TTableReporter : public benchmark::ConsoleReporter {
 public:
  explicit TTableReporter(TBenchTable& table) : table_(table) {}
  void ReportRuns(const std::vector<Run>& reports) override;

 private:
  TBenchTable& table_;
};
