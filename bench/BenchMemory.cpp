// The memory measurement. The show child builds the show window and the
// transition window as the program does, at 1920 x 1080, with Mirror on so
// that every other picture is mirrored too, and steps through the pictures
// with ChangePicture, playing each transition to its end and letting the
// preparer finish its next and previous spares. Peak resident size is the
// kernel's VmHWM.
#include "BenchMemory.h"

#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/os/Runtime.h"
#include "platform/ui/Forms.h"
#include "settings/RunMode.h"
#include "settings/TransitionKinds.h"
#include "show/PicturePreparer.h"
#include "show/ShowWindow.h"
#include "transition/TransitionWindow.h"

namespace {

constexpr int32_t kShowW = 1920, kShowH = 1080;
constexpr int64_t kPictureW = 6000, kPictureH = 4000;
constexpr int kChanges = 8;

long PeakKb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

void Settle() {
  for (int i = 0; i < 100000 && Form1->TransitionRunning; ++i) {
    FotoOverloopForm->FotoOverloopTimerTimer();
    Application->FlushFrames();
  }
  Form1->FotoBlijfTimer.SetEnabled(false);
  Application->ProcessMessages();
  if (TPicturePreparer* p = Form1->Preparer()) p->WaitIdle();
}

int RunShow(const std::string& root, const std::string& showFolder) {
  TApplication app;
  Application->MessageBoxHook = [](const std::string& text) {
    std::fprintf(stderr, "message: %s\n", text.c_str());
  };
  TForm::ModalHook = [](TForm&) { return mrCancel; };
  SetScreenSizeOverride(kShowW, kShowH);
  const std::string ini = root + "/memory-show.ini";
  if (FILE* f = std::fopen(ini.c_str(), "w")) {
    std::fprintf(f, "[Fotos]\nf0=%s\n", showFolder.c_str());
    std::fclose(f);
  }
  SetCommandLine(root + "/korvani", {ini});
  Application->CreateForm(Form1);
  Application->CreateForm(FotoOverloopForm);
  FotoOverloopForm->FotoOverloopTimer.SetInterval(0);
  Form1->pumSpiegelen->SetChecked(true);
  Form1->Cycle.State.TransitionChoice = TTransitionKind::Sequential;
  Form1->Cycle.State.EffectCount = 32;
  Form1->Show();
  Application->ProcessMessages();
  Settle();
  const int count = static_cast<int>(Form1->Cycle.Count());
  for (int i = 0; i < kChanges && count > 0; ++i) {
    Form1->PictureNumber = static_cast<uint16_t>(1 + (i + 1) % count);
    Form1->ChangePicture();
    Settle();
  }
  std::printf("%ld %d\n", PeakKb(), count);
  std::fflush(stdout);
  std::_Exit(0);  // the peak is read; tearing the windows down adds nothing
}

int RunIdle() {
  TApplication app;
  QWidget window;
  window.resize(kShowW, kShowH);
  window.show();
  for (int i = 0; i < 5; ++i) {
    window.repaint();
    Application->ProcessMessages();
  }
  std::printf("%ld 0\n", PeakKb());
  std::fflush(stdout);
  std::_Exit(0);
}

long RunChild(const std::string& command, int* count) {
  FILE* p = popen(command.c_str(), "r");
  if (!p) return -1;
  long kb = -1;
  int n = 0;
  if (std::fscanf(p, "%ld %d", &kb, &n) != 2) kb = -1;
  pclose(p);
  if (count) *count = n;
  return kb;
}

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace

int RunMemoryChild(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (argc >= 5 && std::strcmp(argv[2], "show") == 0) return RunShow(argv[3], argv[4]);
  if (argc >= 3 && std::strcmp(argv[2], "idle") == 0) return RunIdle();
  std::fprintf(stderr, "usage: %s --memory-child show ROOT FOLDER | idle\n", argv[0]);
  return 2;
}

void MeasureShowMemory(const std::string& program, const TBenchData& data, TBenchTable& table) {
  std::printf("measuring the peak memory of a show\n");
  std::fflush(stdout);
  int pictures = 0;
  const long showKb = RunChild(
      Quote(program) + " --memory-child show " + Quote(data.Root) + " " + Quote(data.ShowFolder),
      &pictures);
  const long idleKb = RunChild(Quote(program) + " --memory-child idle", nullptr);
  // The picture, the prepared next and previous pictures, the coefficients
  // a progressive JPEG decoder holds for a whole picture (2 bytes for each
  // of 1.5 samples a pixel at 4:2:0), and the show window's surface,
  // BronImage and imgBackGround. (Mirroring works in place.)
  const double pictureBytes = 4.0 * kPictureW * kPictureH;
  const double coefficientBytes = 2.0 * 1.5 * kPictureW * kPictureH;
  const double buffers = 3.0 * pictureBytes + coefficientBytes + 3.0 * 4.0 * kShowW * kShowH;
  TBenchCase& c = table.Add("peak memory, show of 24 MP JPEGs at 1920x1080 (MB)",
                            "buffers (picture, next and previous spares, progressive decoder, 3 "
                            "screens) + idle Qt window",
                            1.2);
  c.Unit = "MB";
  if (showKb > 0 && idleKb > 0 && pictures > 0) {
    c.Ours = showKb * 1024.0 / 1e6;
    c.Ref = (buffers + idleKb * 1024.0) / 1e6;
  }
  std::printf("show peak %ld kB over %d pictures, idle window %ld kB, buffers %.1f MB\n", showKb,
              pictures, idleKb, buffers / 1e6);
}
