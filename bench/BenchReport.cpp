// The results table and the glue to Google Benchmark: each row is one
// benchmark whose repetitions take interleaved pairs of samples of ours and
// the reference, and keep them in the row.
#include "BenchReport.h"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

// Counts only the CPU time of the calling thread, so sleeping and work done on other threads do
// not show. Only the difference between two calls means anything.
double CpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The reference points into a vector and the next Add may move the rows, so use it at once;
// RegisterPair keeps the row's index instead.
TBenchCase& TBenchTable::Add(const std::string& name, const std::string& reference, double goal) {
  TBenchCase c;
  c.Name = name;
  c.Reference = reference;
  c.Goal = goal;
  cases_.push_back(c);
  return cases_.back();
}

TBenchCase* TBenchTable::Find(const std::string& name) {
  for (TBenchCase& c : cases_)
    if (c.Name == name) return &c;
  return nullptr;
}

namespace {
std::string Num(double v, int decimals) {
  if (std::isnan(v)) return "-";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}
// Fewer decimals as the value grows: 123.4 gets one, 12.34 two, 0.05 three and 0.005 four. NaN
// falls through to four, but Num prints it as a dash.
int Decimals(double v) { return v >= 100 ? 1 : v >= 1 ? 2 : v >= 0.01 ? 3 : 4; }
double Ratio(const TBenchCase& c) { return std::isnan(c.PairRatio) ? c.Ours / c.Ref : c.PairRatio; }
// A row that was never measured has a NaN ratio and counts as not met.
bool Met(const TBenchCase& c) { return !std::isnan(Ratio(c)) && Ratio(c) <= c.Goal; }
std::string Value(const TBenchCase& c, double v) {
  return Num(v, Decimals(v)) + (c.Unit == "ms" ? "" : " " + c.Unit);
}
}  // namespace

std::string TBenchTable::Markdown() const {
  std::ostringstream out;
  out << "| case | ours_ms | reference | reference_ms | ratio | goal | met |\n";
  out << "|---|---:|---|---:|---:|---:|---|\n";
  int met = 0;
  for (const TBenchCase& c : cases_) {
    out << "| " << c.Name << " | " << Value(c, c.Ours) << " | " << c.Reference << " | "
        << Value(c, c.Ref) << " | " << Num(Ratio(c), 3) << " | <= " << Num(c.Goal, 2) << " | "
        << (Met(c) ? "yes" : "**no**") << " |\n";
    met += Met(c) ? 1 : 0;
  }
  out << "\n" << met << " of " << cases_.size() << " goals met.\n";
  return out.str();
}

void TBenchTable::WriteTsv(const std::string& path) const {
  std::ofstream out(path, std::ios::trunc);
  out << "case\tours_ms\treference\treference_ms\tratio\tgoal\tmet\n";
  for (const TBenchCase& c : cases_) {
    // Memory rows carry megabytes in the time columns; the case name says so.
    out << c.Name << "\t" << Num(c.Ours, 4) << "\t" << c.Reference << "\t" << Num(c.Ref, 4) << "\t"
        << Num(Ratio(c), 4) << "\t" << Num(c.Goal, 2) << "\t" << (Met(c) ? "yes" : "no") << "\n";
  }
}

namespace {
// Takes a copy because nth_element reorders it. With an even count the lower middle value is the
// largest one left before mid: {4, 1, 3, 2} gives 3 at mid and 2 below it, so 2.5.
double Median(std::vector<double> v) {
  if (v.empty()) return NAN;
  const size_t mid = v.size() / 2;
  std::nth_element(v.begin(), v.begin() + mid, v.end());
  if (v.size() % 2) return v[mid];
  return (v[mid] + *std::max_element(v.begin(), v.begin() + mid)) / 2;
}
}  // namespace

void RegisterPair(TBenchTable& table, const std::string& name, const std::string& reference,
                  double goal, TTimedBody ours, TTimedBody ref, const TPairPlan& plan) {
  // Read before Add, so it is the index of the row about to be added.
  const size_t row = table.Cases().size();
  table.Add(name, reference, goal);
  const int blocks = std::max(1, plan.Blocks);
  // Rounds up, so no fewer than the planned pairs are taken: 15 pairs in 5 blocks make 3 each, 16
  // make 4 each and 20 in all.
  const int perBlock = std::max(1, (plan.Pairs + blocks - 1) / blocks);
  // The table is held by reference and must outlive the benchmark run.
  auto body = [&table, row, ours = std::move(ours), ref = std::move(ref), plan,
               perBlock](benchmark::State& state) {
    TBenchCase& c = table.At(row);
    auto sample = [&plan](const TTimedBody& side) {
      double s = 0;
      for (int i = 0; i < plan.Iterations; ++i) s += side();
      return s;
    };
    for (auto _ : state) {
      // The row before this block was another one: its data and code are in
      // the caches, not ours.
      if (plan.WarmUp) {
        ours();
        ref();
      }
      double total = 0;
      for (int p = 0; p < perBlock; ++p) {
        // The samples pile up in the row across blocks, so the alternation carries on: after a
        // first block of 3 pairs, the second starts with the reference.
        const bool oursFirst = c.Ratios.size() % 2 == 0;
        double o = 0, r = 0;
        if (oursFirst) {
          o = sample(ours);
          r = sample(ref);
        } else {
          r = sample(ref);
          o = sample(ours);
        }
        total += o + r;
        c.OursSamples.push_back(o * 1e3 / plan.Iterations);
        c.RefSamples.push_back(r * 1e3 / plan.Iterations);
        // Both sums cover the same number of calls, so the ratio needs no scaling. The floor
        // avoids dividing by zero when the clock did not advance.
        c.Ratios.push_back(o / std::max(r, 1e-12));
      }
      state.SetIterationTime(total);
    }
    // Worked out again after every block over all samples so far, so the last block leaves the
    // final medians.
    c.Ours = Median(c.OursSamples);
    c.Ref = Median(c.RefSamples);
    c.PairRatio = Median(c.Ratios);
    state.counters["ratio"] = c.PairRatio;
    state.counters["pairs"] = static_cast<double>(c.Ratios.size());
  };
  // One iteration per repetition makes each repetition exactly one block of perBlock pairs.
  benchmark::RegisterBenchmark(name.c_str(), body)
      ->UseManualTime()
      ->Iterations(1)
      ->Repetitions(blocks)
      ->ReportAggregatesOnly(true)
      ->Unit(benchmark::kMillisecond);
}
