// The benchmark cases: picture loads, rectangle copies, every effect's whole
// transition, composing, folder listing. Each is registered as an ours /
// reference pair in the table.
#pragma once
#include "BenchData.h"
#include "BenchReport.h"

struct TBenchOptions {
  int Repetitions = 15;
  double SecondsPerRepetition = 0.05;  // the iteration count is set from this
};

// Builds the show's windows and the measured objects (they live until the
// process ends) and registers every case. Needs the application object.
void RegisterAllCases(TBenchTable& table, const TBenchData& data, const TBenchOptions& options);
