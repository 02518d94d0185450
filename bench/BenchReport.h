// The results table: each case names its reference and goal; the benchmark
// runs fill in each side's median and the median of the paired ratios, and
// the table is printed as markdown and written as results.tsv.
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
  // The median of the ratios of paired samples; rows measured otherwise
  // (memory, the person's view) leave it out and show Ours / Ref.
  double PairRatio = NAN;
  std::string Unit = "ms";
  // Per-call milliseconds of each pair's samples, and their ratios.
  std::vector<double> OursSamples, RefSamples, Ratios;
};

class TBenchTable {
 public:
  TBenchCase& Add(const std::string& name, const std::string& reference, double goal);
  TBenchCase* Find(const std::string& name);
  TBenchCase& At(size_t index) { return cases_[index]; }
  const std::vector<TBenchCase>& Cases() const { return cases_; }
  std::string Markdown() const;
  void WriteTsv(const std::string& path) const;

 private:
  std::vector<TBenchCase> cases_;
};

// One timed run of a side: returns the seconds it measured itself (the thread's
// CPU clock around the work only; set-up before and after is left out).
using TTimedBody = std::function<double()>;

// How a pair is sampled. A sample is `Iterations` calls of one side; each
// sample of ours is paired with one of the reference taken right next to it,
// the side going first alternating. The pairs come in `Blocks` repetitions,
// which Google Benchmark interleaves at random with every other row's, so a
// row sees the whole run's load and not one stretch of it.
struct TPairPlan {
  int Iterations = 1;
  int Pairs = 15;
  int Blocks = 5;
  bool WarmUp = true;  // one untimed call of each side before every block
};

// Registers the pair as the benchmark "<name>".
void RegisterPair(TBenchTable& table, const std::string& name, const std::string& reference,
                  double goal, TTimedBody ours, TTimedBody ref, const TPairPlan& plan);

// The thread's CPU clock in seconds.
double CpuSeconds();
