// korvani-bench: generates the data, measures the show's peak memory in
// child processes, runs every case pair with Google Benchmark (samples of ours
// and its reference taken in turn, in blocks randomly interleaved with the
// other rows', so both sides see the same machine), and
// prints one markdown table, also written as results.tsv.
//
// Own options (the rest go to Google Benchmark):
//   --quick            fewer repetitions, for a try-out
//   --results=PATH     where results.tsv goes (default: the bench folder)
//   --keep-data        leave the generated data in place
//   --diagnose         time the steps inside the slower cases instead
//   --korvani=PATH     the show program for the latency rows (with
//   --bare-window=PATH the bare Qt window they compare the start-up to)
//   --latency-only     the latency rows alone; --no-latency leaves them out
//   --cost-only        the show's cost rows alone (memory and CPU, person's view)
//   --memory-child ... the child side of the memory measurement
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchCases.h"
#include "BenchData.h"
#include "BenchLatency.h"
#include "BenchMemory.h"
#include "BenchReport.h"
#include "platform/raster/Bitmap.h"
#include "platform/raster/Copy.h"
#include "platform/raster/JpegDecoder.h"
#include "platform/raster/SmoothScale.h"
#include "platform/ui/Forms.h"
#include "show/PicturePreparer.h"

#ifndef KORVANI_BENCH_SOURCE_DIR
#define KORVANI_BENCH_SOURCE_DIR "."
#endif

int RunDiagnose(const TBenchData& data);  // BenchDiagnose.cpp

namespace {
std::string SelfPath(const char* argv0) {
  char buf[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return argv0;
  buf[n] = '\0';
  return buf;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--memory-child") == 0) return RunMemoryChild(argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);

  TBenchOptions options;
  std::string results = std::string(KORVANI_BENCH_SOURCE_DIR) + "/results.tsv";
  bool keepData = false;
  bool diagnose = false;
  bool latency = true, latencyOnly = false, costOnly = false;
  TLatencyOptions latencyOptions;
  std::vector<char*> args{argv[0]};
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  static char plain[] = "--benchmark_color=false";
  args.push_back(interleave);
  args.push_back(plain);
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--quick") {
      options.SecondsPerRow = 0.2;
      options.SecondsPerSample = 0.01;
      options.MinPairs = 3;
      latencyOptions.Rounds = 3;
      latencyOptions.Presses = 2;
      latencyOptions.Changes = 4;
      latencyOptions.CostRounds = 1;
    } else if (a.rfind("--results=", 0) == 0) {
      results = a.substr(10);
    } else if (a == "--diagnose") {
      diagnose = true;
    } else if (a.rfind("--korvani=", 0) == 0) {
      latencyOptions.Korvani = a.substr(10);
    } else if (a.rfind("--bare-window=", 0) == 0) {
      latencyOptions.BareWindow = a.substr(14);
    } else if (a == "--latency-only") {
      latencyOnly = true;
    } else if (a == "--cost-only") {
      costOnly = true;
    } else if (a == "--no-latency") {
      latency = false;
    } else if (a == "--keep-data") {
      keepData = true;
    } else {
      args.push_back(argv[i]);
    }
  }
  int bargc = static_cast<int>(args.size());
  benchmark::Initialize(&bargc, args.data());

  const TBenchData data = GenerateBenchData();
  if (diagnose) {
    const int code = RunDiagnose(data);
    if (!keepData) RemoveBenchData(data);
    std::_Exit(code);
  }
  TBenchTable table;
  // The cost rows alone stand for a person's view of the show too.
  latencyOnly = latencyOnly || costOnly;
  if (!latencyOnly) MeasureShowMemory(SelfPath(argv[0]), data, table);
  if (latency && !latencyOptions.Korvani.empty() && !latencyOptions.BareWindow.empty()) {
    latencyOptions.Root = data.Root;
    if (!costOnly) MeasureLatency(latencyOptions, table);
    MeasureShowCost(latencyOptions, table);
  }

  int rc = 0;
  {
    // The load rows time the decode itself: no spare may stand in for it
    // (the memory child and the latency rows run the show with its preparer).
    // They and the copy rows time one thread's work on its own CPU clock, so
    // a large JPEG is decoded whole, a large stretch done in one pass and
    // fresh storage faulted in by its first write there; the latency rows see
    // all three in bands.
    TPicturePreparer::Enabled = false;
    TJPEGImage::DecodeBands = 1;
    SetCopyBandThreshold(SIZE_MAX);
    SetSmoothScaleBandThreshold(SIZE_MAX);
    TBitmap::FaultInBands = false;
    TApplication app;
    Application->MessageBoxHook = [](const std::string& text) {
      std::fprintf(stderr, "message: %s\n", text.c_str());
    };
    if (!latencyOnly) RegisterAllCases(table, data, options);
    benchmark::ConsoleReporter reporter(benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const std::string md = table.Markdown();
    std::printf("\n%s", md.c_str());
    table.WriteTsv(results);
    std::printf("results written to %s\n", results.c_str());
    std::fflush(stdout);
    if (!keepData) RemoveBenchData(data);
    // The windows and bitmaps of the cases live to the end; skip their
    // teardown.
    std::_Exit(rc);
  }
}
