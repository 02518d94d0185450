// A random-order automatic show over 200,000 pictures against the same show
// over 100, a minute of each at a 1 s cycle. The cycle timer's ticks are
// made by calling its handler sixty times, each followed by the frames of
// the transition it starts (the frame timer ticked by hand), so a minute of
// show takes only the CPU time it needs; the timer itself is kept from
// ticking (cycle time 0, automatic on). Every picture of both folders is a
// symbolic link to one 2 MP bitmap (a file takes only so many hard links),
// so the two shows load and compose the same pixels and differ only in how
// many pictures the cycle runs through.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "BenchCases.h"
#include "platform/os/Runtime.h"
#include "settings/RunMode.h"
#include "show/ShowWindow.h"
#include "transition/TransitionWindow.h"

namespace {

constexpr int kTicksPerSample = 60;  // a minute of a show at a 1 s cycle

// A folder of `count` names that are all the one picture.
std::string LinkFolder(const std::string& root, const char* name, int count,
                       const std::string& picture) {
  const std::string folder = root + "/" + name;
  if (mkdir(folder.c_str(), 0755) != 0) throw std::runtime_error("cannot make " + folder);
  char file[32];
  for (int i = 0; i < count; ++i) {
    std::snprintf(file, sizeof file, "/IMG_%06d.bmp", i);
    if (symlink(picture.c_str(), (folder + file).c_str()) != 0)
      throw std::runtime_error("cannot link in " + folder);
  }
  return folder;
}

// The show window on the folder, in random order with cycling on; listed
// here, outside the measured time, when the list is not the folder's (the
// other side, or another row of the bench on the same window, ran last).
void ShowOn(const std::string& folder) {
  TForm1* f = Form1;
  f->Cycle.Trees.Wait();
  f->Cycle.IncludeSubfolders = false;
  f->Cycle.FileFilter = "*.bmp";
  f->Cycle.State.CycleSeconds = 0;
  f->Cycle.State.Automatic = f->Cycle.State.RandomOrder = true;
  f->Cycle.State.TransitionChoice = TTransitionKind::None;
  if (f->Cycle.Count() > 0 && f->Cycle.PathOf(1).rfind(folder + "/", 0) == 0) return;
  IniFileName = f->Cycle.IniFileName = folder + ".ini";
  if (FILE* ini = std::fopen(IniFileName.c_str(), "w")) {
    std::fprintf(ini, "[Fotos]\r\nf0=%s\r\n", folder.c_str());
    std::fclose(ini);
  }
  f->ReadPictureList();
}

TTimedBody Minute(std::string folder) {
  return [folder] {
    ShowOn(folder);
    TForm1* f = Form1;
    const double t0 = CpuSeconds();
    for (int tick = 0; tick < kTicksPerSample; ++tick) {
      f->FotoBlijfTimerTimer();
      for (int frame = 0; frame < 1000 && f->TransitionRunning; ++frame)
        FotoOverloopForm->FotoOverloopTimerTimer();
    }
    const double t = CpuSeconds() - t0;
    f->FotoBlijfTimer.SetEnabled(false);
    return t;
  };
}

}  // namespace

void RegisterCycle(TBenchTable& table, const TBenchData& data, const TBenchOptions& options) {
  const std::string large = LinkFolder(data.Root, "cycle200k", 200000, data.Bmp2);
  const std::string small = LinkFolder(data.Root, "cycle100", 100, data.Bmp2);
  RegisterCalibratedPair(table, options,
                         "Random-order automatic show, a minute at 1 s, 200000 pictures",
                         "the same show over 100 pictures", 1.2, Minute(large), Minute(small));
}
