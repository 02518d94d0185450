// The benchmark cases: picture loads, rectangle copies, every effect's whole
// transition, composing, folder listing. Each is registered as an ours /
// reference pair in the table.
#pragma once
#include <string>

#include "BenchData.h"
#include "BenchReport.h"

struct TBenchOptions {
  int Repetitions = 15;
  double SecondsPerRepetition = 0.05;  // the iteration count is set from this
};

// Builds the show's windows and the measured objects (they live until the
// process ends) and registers every case. Needs the application object.
// Runs each side once, then registers the pair with an iteration count that
// makes one repetition last about the options' time.
void RegisterCalibratedPair(TBenchTable& table, const TBenchOptions& o, const std::string& name,
                            const std::string& reference, double goal, TTimedBody ours,
                            TTimedBody ref);
// The photo decoders and turning pictures upright (BenchPhotos.cpp).
void RegisterPhotos(TBenchTable& table, const TBenchData& data, const TBenchOptions& options);
void RegisterAllCases(TBenchTable& table, const TBenchData& data, const TBenchOptions& options);
