// The benchmark cases: picture loads, rectangle copies, every effect's whole
// transition, composing, folder listing. Each is registered as an ours /
// reference pair in the table.
#pragma once
#include <string>

#include "BenchData.h"
#include "BenchReport.h"

// Each row gets about SecondsPerRow of measuring (both sides), in samples of
// about SecondsPerSample, and never fewer than MinPairs pairs of them.
struct TBenchOptions {
  double SecondsPerRow = 5.0;
  double SecondsPerSample = 0.02;
  int MinPairs = 15;
  int MaxPairs = 400;
  int MaxBlocks = 8;
};

// Builds the show's windows and the measured objects (they live until the
// process ends) and registers every case. Needs the application object.
// Runs each side once, then registers the pair with a plan sized by the
// options' time budget.
void RegisterCalibratedPair(TBenchTable& table, const TBenchOptions& o, const std::string& name,
                            const std::string& reference, double goal, TTimedBody ours,
                            TTimedBody ref);
// The photo decoders and turning pictures upright (BenchPhotos.cpp).
void RegisterPhotos(TBenchTable& table, const TBenchData& data, const TBenchOptions& options);
// The random-order automatic step over a large folder (BenchCycle.cpp).
void RegisterCycle(TBenchTable& table, const TBenchData& data, const TBenchOptions& options);
// The filtered reduction's quality and time (BenchScaling.cpp).
void RegisterScaling(TBenchTable& table, const TBenchData& data, const TBenchOptions& options);
void RegisterAllCases(TBenchTable& table, const TBenchData& data, const TBenchOptions& options);
