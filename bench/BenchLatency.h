// What a person feels: start to first picture, Right to next picture and the
// pace of the automatic show, timed on the real programs under an Xvfb of
// our own with a pixel watch at the screen centre, against feh (and a bare
// Qt window showing a ready picture) in the same run.
#pragma once
#include <string>

#include "BenchReport.h"

struct TLatencyOptions {
  std::string Korvani;     // the show program
  std::string BareWindow;  // the bare Qt window that shows a ready picture
  std::string Root;        // a scratch folder for the pictures and settings
  int Rounds = 11;         // sessions of each program, interleaved
  int Presses = 6;         // Right presses per session
  int Changes = 12;        // automatic changes watched per session
  int CostRounds = 3;      // sessions of each program for the cost rows
};

// Adds the latency rows to the table (left empty when no X server or no feh
// could be started; the reason is printed).
void MeasureLatency(const TLatencyOptions& options, TBenchTable& table);
// What a show costs, seen from outside the same way: resident memory after
// 20 different 24 MP photos at 1080p and after 2 MP pictures on a 4K screen,
// and processor time over a 3 s automatic cycle, against feh, with smooth
// scaling on as the desktop launcher sets it.
void MeasureShowCost(const TLatencyOptions& options, TBenchTable& table);
