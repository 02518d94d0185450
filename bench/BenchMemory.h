// Peak memory of a show: a child process runs the real show windows
// offscreen through a number of picture changes of 24 MP JPEGs and reports
// its peak resident size; another child reports that of an idle Qt window.
#pragma once
#include <string>

#include "BenchData.h"
#include "BenchReport.h"

// The child side: argv = {program, "--memory-child", "show"|"idle", ...}.
int RunMemoryChild(int argc, char** argv);
// Runs both children and adds the row to the table.
void MeasureShowMemory(const std::string& program, const TBenchData& data, TBenchTable& table);
