// The results table and the glue to Google Benchmark: pair registration with
// manual (thread CPU) timing, and a reporter that keeps each side's median.
#include "BenchReport.h"

#include <time.h>

#include <cstdio>
#include <fstream>
#include <sstream>

double CpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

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
int Decimals(double v) { return v >= 100 ? 1 : v >= 1 ? 2 : v >= 0.01 ? 3 : 4; }
double Ratio(const TBenchCase& c) { return c.Ours / c.Ref; }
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

void RegisterPair(TBenchTable& table, const std::string& name, const std::string& reference,
                  double goal, TTimedBody ours, TTimedBody ref, int iterations, int repetitions) {
  table.Add(name, reference, goal);
  auto add = [&](const std::string& side, TTimedBody body) {
    benchmark::RegisterBenchmark((name + "/" + side).c_str(),
                                 [body](benchmark::State& state) {
                                   for (auto _ : state) state.SetIterationTime(body());
                                 })
        ->UseManualTime()
        ->Iterations(iterations)
        ->Repetitions(repetitions)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
  };
  add("ours", std::move(ours));
  add("reference", std::move(ref));
}

void TTableReporter::ReportRuns(const std::vector<Run>& reports) {
  ConsoleReporter::ReportRuns(reports);
  for (const Run& run : reports) {
    if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median") continue;
    const std::string& fn = run.run_name.function_name;
    const size_t slash = fn.rfind('/');
    if (slash == std::string::npos) continue;
    TBenchCase* c = table_.Find(fn.substr(0, slash));
    if (!c) continue;
    // Per-iteration time in the run's unit, which RegisterPair sets to ms.
    const double ms = run.GetAdjustedRealTime();
    if (fn.compare(slash + 1, std::string::npos, "ours") == 0)
      c->Ours = ms;
    else
      c->Ref = ms;
  }
}
