// The latency rows. Each program runs in sessions under one Xvfb at
// 1920 x 1080 that this run starts for itself (-displayfd, so parallel runs
// never share a display). The pictures are photo-like with one plain band
// down their middle, red in one, blue in the next, so the pixel at the screen
// centre (and one at the top of the band) tells which picture is on screen
// whatever the program's scaling does to the rest. A session starts the
// program, times the first picture, waits until it is complete and has stood
// a moment (a person looks at a picture before pressing a key; an opening
// transition ignores keys), then presses Right through XTest several times,
// timing each change. Sessions of the programs are shuffled within each
// round, so every side sees the same machine.
#include "BenchLatency.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchData.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

using TClock = std::chrono::steady_clock;
constexpr int kScreenW = 1920, kScreenH = 1080;
constexpr int kCentreX = kScreenW / 2, kCentreY = kScreenH / 2;
constexpr int kTopY = 3;  // inside a fitted 3:2 picture, which spans the full height

struct TRgb {
  int R, G, B;
};
constexpr TRgb kRed{220, 40, 40}, kBlue{40, 40, 220};

double MsSince(TClock::time_point t) {
  return std::chrono::duration<double, std::milli>(TClock::now() - t).count();
}

void SleepMs(double ms) {
  std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms));
}

double Median(std::vector<double> v) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// ------------------------------------------------------------------ pictures

struct TPictureSet {
  std::string Folder;
  std::vector<std::string> Files;  // red, blue, red, blue
};

// Pictures of one size (four unless asked): the same photo with the band
// red, blue, red, blue, so every change turns the centre over; with
// `different`, a photo of its own for each, so none is a repeat of another.
TPictureSet MakeSet(const std::string& folder, int32_t w, int32_t h, bool progressive,
                    uint32_t seed, int count = 4, bool different = false) {
  fs::create_directories(folder);
  TPictureSet set{folder, {}};
  std::vector<uint8_t> rgb = MakePhotoRgb(w, h, seed);
  const int32_t x0 = w * 2 / 5, x1 = w * 3 / 5;
  for (int i = 0; i < count; ++i) {
    if (different && i > 0) rgb = MakePhotoRgb(w, h, seed + static_cast<uint32_t>(i));
    const TRgb c = i % 2 == 0 ? kRed : kBlue;
    for (int32_t y = 0; y < h; ++y) {
      uint8_t* p = rgb.data() +
                   (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x0)) * 3;
      for (int32_t x = x0; x < x1; ++x, p += 3) {
        p[0] = static_cast<uint8_t>(c.R);
        p[1] = static_cast<uint8_t>(c.G);
        p[2] = static_cast<uint8_t>(c.B);
      }
    }
    char name[16];
    std::snprintf(name, sizeof name, "/p%02d.jpg", i + 1);  // listed in this order
    set.Files.push_back(folder + name);
    WriteJpegFile(set.Files.back(), rgb, w, h, 90, progressive);
  }
  return set;
}

// ------------------------------------------------------------------ processes

// In a child: no output, and no life beyond the bench's (a bench stopped by
// a signal leaves no X server or show behind).
void QuietStdio() {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  const int null = ::open("/dev/null", O_RDWR);
  if (null < 0) return;
  dup2(null, 1);
  dup2(null, 2);
}

class TChild {
 public:
  TChild(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    std::vector<char*> a, e;
    for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    for (const auto& s : env) e.push_back(const_cast<char*>(s.c_str()));
    e.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      QuietStdio();
      execve(a[0], a.data(), e.data());
      _exit(127);
    }
  }
  ~TChild() { Stop(); }
  pid_t Pid() const { return pid_; }
  TChild(const TChild&) = delete;
  TChild& operator=(const TChild&) = delete;

  // SIGTERM is the show's ordinary close; a child that has not gone after
  // five seconds is killed.
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 500; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      SleepMs(10);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  const std::string all = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  for (;;) {
    const size_t end = all.find(':', start);
    const std::string dir =
        all.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const std::string full = (dir.empty() ? "." : dir) + "/" + name;
    if (access(full.c_str(), X_OK) == 0) return full;
    if (end == std::string::npos) return "";
    start = end + 1;
  }
}

// The X server of this run: Xvfb picks a free display and writes its number
// to the pipe.
class TServer {
 public:
  explicit TServer(int w = kScreenW, int h = kScreenH) {
    const std::string xvfb = FindProgram("Xvfb");
    int fds[2];
    if (xvfb.empty() || pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      QuietStdio();
      const std::string fd = std::to_string(fds[1]);
      const std::string screen = std::to_string(w) + "x" + std::to_string(h) + "x24";
      execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
            "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return;
    name_ = ":" + number;
    dpy_ = XOpenDisplay(name_.c_str());
  }
  ~TServer() {
    if (dpy_) XCloseDisplay(dpy_);
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  TServer(const TServer&) = delete;
  TServer& operator=(const TServer&) = delete;

  ::Display* Dpy() const { return dpy_; }
  const std::string& Name() const { return name_; }
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
  ::Display* dpy_ = nullptr;
};

// ------------------------------------------------------------------ the watch

class TWatch {
 public:
  explicit TWatch(::Display* dpy) : dpy_(dpy), root_(DefaultRootWindow(dpy)) {}

  TRgb Pixel(int x, int y) {
    XImage* img = XGetImage(dpy_, root_, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!img) return {0, 0, 0};
    const unsigned long p = XGetPixel(img, 0, 0);
    XDestroyImage(img);
    return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
            static_cast<int>(p & 0xFF)};
  }

  // Milliseconds from `since` until the pixel shows the colour (JPEG and
  // smooth scaling give it back only nearly); nothing when it does not come
  // in time.
  std::optional<double> WaitFor(int x, int y, TRgb c, TClock::time_point since, double timeoutMs) {
    for (;;) {
      const TRgb p = Pixel(x, y);
      if (std::abs(p.R - c.R) <= 45 && std::abs(p.G - c.G) <= 45 && std::abs(p.B - c.B) <= 45)
        return MsSince(since);
      if (MsSince(since) > timeoutMs) return std::nullopt;
      SleepMs(0.5);
    }
  }

  // Gives the top-level window at (x, y), the screen centre, the keyboard
  // focus, as a window manager would (Xvfb has none).
  void FocusCentre(int x, int y) {
    Window child = 0;
    int cx = 0, cy = 0;
    XTranslateCoordinates(dpy_, root_, root_, x, y, &cx, &cy, &child);
    if (child) XSetInputFocus(dpy_, child, RevertToPointerRoot, CurrentTime);
    XTestFakeMotionEvent(dpy_, -1, x, y, CurrentTime);
    XSync(dpy_, False);
  }

  void PressRight() {
    const KeyCode code = XKeysymToKeycode(dpy_, XK_Right);
    XTestFakeKeyEvent(dpy_, code, True, CurrentTime);
    XTestFakeKeyEvent(dpy_, code, False, CurrentTime);
    XFlush(dpy_);
  }

 private:
  ::Display* dpy_;
  Window root_;
};

// ------------------------------------------------------------------ sessions

struct TSamples {
  std::vector<double> Start, Right, Interval;
  std::vector<double> MemoryMb, CpuPerMinute, ServerCpuPerMinute;  // the cost rows
};

// Right: the changes timed. Memory: the resident memory once every picture
// of the set has been shown, one Right after another. Cpu: the processor
// time of an automatic show over kCpuSeconds.
// ServerCpu: the X server's processor time over kCpuSeconds of the show.
enum class TKind { StartOnly, Right, Automatic, Memory, Cpu, ServerCpu };

struct TSession {
  std::string Key;
  std::vector<std::string> Argv;
  TKind Kind = TKind::Right;
  double StandMs = 0;  // how long each picture stands before the next key
  int Pictures = 0;    // Memory: how many are shown
};

constexpr double kCpuSeconds = 15;

// /proc/PID/status's VmRSS in MB; NAN when it cannot be read.
double ResidentMb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
  return NAN;
}

// User and system time of the process in seconds; NAN when it cannot be read.
double CpuSecondsOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return NAN;
  std::istringstream rest(stat.substr(close + 2));
  std::string field;
  double ticks = 0;
  // Fields 3 .. 15 after the name: utime is the 14th, stime the 15th.
  for (int i = 3; i <= 15 && rest >> field; ++i)
    if (i >= 14) ticks += std::strtod(field.c_str(), nullptr);
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

class TRunner {
 public:
  // The screen is w x h; its centre tells the pictures apart.
  TRunner(::Display* dpy, std::vector<std::string> env, int presses, int changes, int w = kScreenW,
          int h = kScreenH)
      : watch_(dpy),
        env_(std::move(env)),
        presses_(presses),
        changes_(changes),
        cx_(w / 2),
        cy_(h / 2) {}

  void SetServerPid(pid_t pid) { serverPid_ = pid; }

  void Run(const TSession& s, TSamples& out) {
    const auto t0 = TClock::now();
    TChild child(s.Argv, env_);
    const auto start = watch_.WaitFor(cx_, cy_, kRed, t0, 20000);
    if (!start) return Fail(s, "showed no first picture");
    out.Start.push_back(*start);
    if (s.Kind == TKind::Automatic) return Automatic(s, out);
    if (s.Kind == TKind::StartOnly) return;
    // The opening transition has ended once the top of the band is there.
    if (!watch_.WaitFor(cx_, kTopY, kRed, t0, 20000))
      return Fail(s, "never completed its first picture");
    if (s.Kind == TKind::Cpu || s.Kind == TKind::ServerCpu) {
      const pid_t who = s.Kind == TKind::Cpu ? child.Pid() : serverPid_;
      const double c0 = CpuSecondsOf(who);
      SleepMs(kCpuSeconds * 1000);
      (s.Kind == TKind::Cpu ? out.CpuPerMinute : out.ServerCpuPerMinute)
          .push_back((CpuSecondsOf(who) - c0) * 60 / kCpuSeconds);
      return;
    }
    SleepMs(s.StandMs);
    watch_.FocusCentre(cx_, cy_);
    SleepMs(50);
    const int presses = s.Kind == TKind::Memory ? s.Pictures - 1 : presses_;
    for (int k = 0; k < presses; ++k) {
      const auto t = TClock::now();
      watch_.PressRight();
      const auto ms = watch_.WaitFor(cx_, cy_, k % 2 == 0 ? kBlue : kRed, t, 20000);
      if (!ms) return Fail(s, "did not change picture on Right");
      if (s.Kind == TKind::Right) out.Right.push_back(*ms);
      SleepMs(s.StandMs);
    }
    if (s.Kind == TKind::Memory) out.MemoryMb.push_back(ResidentMb(child.Pid()));
  }

 private:
  static void Fail(const TSession& s, const char* what) {
    std::fprintf(stderr, "latency: %s %s\n", s.Key.c_str(), what);
  }

  // The first change comes after the opening transition; the intervals
  // between it and the changes after it are the pace.
  void Automatic(const TSession& s, TSamples& out) {
    bool red = true;
    std::optional<TClock::time_point> last;
    for (int k = 0; k <= changes_; ++k) {
      if (!watch_.WaitFor(cx_, cy_, red ? kBlue : kRed, TClock::now(), 20000))
        return Fail(s, "stopped changing");
      const auto at = TClock::now();
      if (last)
        out.Interval.push_back(std::chrono::duration<double, std::milli>(at - *last).count());
      last = at;
      red = !red;
    }
  }

  TWatch watch_;
  std::vector<std::string> env_;
  pid_t serverPid_ = -1;
  int presses_, changes_;
  int cx_, cy_;
};

std::vector<std::string> ChildEnvironment(const std::string& display, const std::string& runtime) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string v = *e;
    if (v.rfind("DISPLAY=", 0) == 0 || v.rfind("QT_QPA_PLATFORM=", 0) == 0 ||
        v.rfind("XDG_RUNTIME_DIR=", 0) == 0 || v.rfind("WAYLAND_DISPLAY=", 0) == 0)
      continue;
    env.push_back(v);
  }
  env.push_back("DISPLAY=" + display);
  env.push_back("XDG_RUNTIME_DIR=" + runtime);
  return env;
}

// A fitted show without transitions; `cycle` seconds of automatic cycling
// (0: by hand); smooth scaling as the desktop launcher's first start sets it.
std::string WriteShowSettings(const std::string& path, const std::string& folder, int cycle,
                              bool smooth = false) {
  std::ofstream out(path, std::ios::trunc);
  out << "[Fotos]\nf0=" << folder << "\n[SoortOverloop]\nFotoPassendMaken=1\nOverloop=fullscreen\n";
  if (cycle > 0) out << "Automatisch=1\n[Timers]\nFotoBlijfTimer=" << cycle << "\n";
  if (smooth) out << "[Korvani]\nSmoothScaling=1\n";
  return path;
}

// The same with random transitions, one change every `cycle` seconds.
std::string WriteTransitionSettings(const std::string& path, const std::string& folder, int cycle) {
  std::ofstream out(path, std::ios::trunc);
  out << "[Fotos]\nf0=" << folder << "\n[SoortOverloop]\nFotoPassendMaken=1\nOverloop=random\n"
      << "Automatisch=1\n[Timers]\nFotoBlijfTimer=" << cycle << "\n";
  return path;
}

}  // namespace

void MeasureLatency(const TLatencyOptions& o, TBenchTable& table) {
  // The rows come first, so the table has them (empty) when a run cannot happen.
  table.Add("start to first picture 2 MP (person's view)",
            "a bare Qt window showing a ready picture, + 25 ms", 1.0);
  table.Add("start to first picture 24 MP (person's view)", "feh -F", 0.45);
  table.Add("Right to next picture 2 MP (person's view)", "feh -F", 1.40);
  table.Add("Right to next picture 24 MP (person's view)", "feh -F", 0.30);
  table.Add("Right to next picture 24 MP, smooth scaling (person's view)", "feh -F", 0.20);
  table.Add("automatic interval, 1 s cycle, 24 MP progressive", "the cycle time", 1.06);
  auto fill = [&](const char* name, double ours, double ref) {
    TBenchCase* c = table.Find(name);
    c->Ours = ours;
    c->Ref = ref;
  };

  const std::string feh = FindProgram("feh");
  if (feh.empty()) {
    std::printf("latency: feh is not installed; rows left empty\n");
    return;
  }
  const std::string runtime = o.Root + "/latency-run";
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
  TServer server;
  if (!server.Dpy()) {
    std::printf("latency: no Xvfb could be started; rows left empty\n");
    return;
  }
  std::printf("latency: making the pictures of the person's view\n");
  std::fflush(stdout);
  const TPictureSet set2 = MakeSet(o.Root + "/latency2", 1728, 1152, false, 2);
  const TPictureSet set24 = MakeSet(o.Root + "/latency24", 6000, 4000, false, 24);
  const TPictureSet set24p = MakeSet(o.Root + "/latency24p", 6000, 4000, true, 25);
  const std::string ini2 = WriteShowSettings(o.Root + "/latency2.ini", set2.Folder, 0);
  const std::string ini24 = WriteShowSettings(o.Root + "/latency24.ini", set24.Folder, 0);
  const std::string ini24s =
      WriteShowSettings(o.Root + "/latency24-smooth.ini", set24.Folder, 0, true);
  const std::string iniAuto = WriteShowSettings(o.Root + "/latency-auto.ini", set24p.Folder, 1);

  auto fehArgs = [&](const TPictureSet& set) {
    std::vector<std::string> a{feh, "-F"};
    a.insert(a.end(), set.Files.begin(), set.Files.end());
    return a;
  };
  const std::vector<TSession> sessions = {
      {"korvani 2", {o.Korvani, ini2}, TKind::Right, 600},
      {"feh 2", fehArgs(set2), TKind::Right, 600},
      {"korvani 24", {o.Korvani, ini24}, TKind::Right, 1000},
      {"feh 24", fehArgs(set24), TKind::Right, 1000},
      {"korvani 24 smooth", {o.Korvani, ini24s}, TKind::Right, 1000},
      {"bare", {o.BareWindow}, TKind::StartOnly, 0},
  };
  std::map<std::string, TSamples> samples;
  TRunner runner(server.Dpy(), ChildEnvironment(server.Name(), runtime), o.Presses, o.Changes);
  std::mt19937 rng(16);
  std::vector<size_t> order(sessions.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  for (int round = 0; round < o.Rounds; ++round) {
    std::shuffle(order.begin(), order.end(), rng);
    for (size_t i : order) runner.Run(sessions[i], samples[sessions[i].Key]);
    std::printf("latency: round %d of %d\n", round + 1, o.Rounds);
    std::fflush(stdout);
  }
  for (int i = 0; i < 2; ++i)
    runner.Run({"automatic", {o.Korvani, iniAuto}, TKind::Automatic, 0}, samples["automatic"]);

  fill("start to first picture 2 MP (person's view)", Median(samples["korvani 2"].Start),
       Median(samples["bare"].Start) + 25);
  fill("start to first picture 24 MP (person's view)", Median(samples["korvani 24"].Start),
       Median(samples["feh 24"].Start));
  fill("Right to next picture 2 MP (person's view)", Median(samples["korvani 2"].Right),
       Median(samples["feh 2"].Right));
  fill("Right to next picture 24 MP (person's view)", Median(samples["korvani 24"].Right),
       Median(samples["feh 24"].Right));
  fill("Right to next picture 24 MP, smooth scaling (person's view)",
       Median(samples["korvani 24 smooth"].Right), Median(samples["feh 24"].Right));
  fill("automatic interval, 1 s cycle, 24 MP progressive", Median(samples["automatic"].Interval),
       1000);
  for (const auto& [key, s] : samples)
    std::printf(
        "latency %-10s start %7.1f ms (n %zu)  right %7.1f ms (n %zu)  interval %7.1f ms (n %zu)\n",
        key.c_str(), Median(s.Start), s.Start.size(), Median(s.Right), s.Right.size(),
        Median(s.Interval), s.Interval.size());
  std::fflush(stdout);
}

void MeasureShowCost(const TLatencyOptions& o, TBenchTable& table) {
  const char* kMemory24 = "memory after 20 different 24 MP photos, 1080p, smooth scaling (MB)";
  const char* kMemory4K = "memory, 2 MP pictures on a 4K screen, smooth scaling (MB)";
  const char* kCpu =
      "CPU over a 3 s cycle, no transition, 24 MP, 1080p, smooth scaling (s a minute)";
  for (const char* name : {kMemory24, kMemory4K})
    table.Add(name, "feh -F -Z", name == kMemory24 ? 0.9 : 5.0).Unit = "MB";
  table.Add(kCpu, "feh -F -Z -D 3", 0.9).Unit = "s";
  // Sent to the X server and drawn there: measured on the server's own
  // processor time, against one second a minute.
  const char* kServer = "X server CPU, random transitions every 3 s, 4K (s a minute)";
  table.Add(kServer, "one second a minute", 0.3).Unit = "s";
  const std::string feh = FindProgram("feh");
  if (feh.empty()) {
    std::printf("cost: feh is not installed; rows left empty\n");
    return;
  }
  const std::string runtime = o.Root + "/cost-run";
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
  std::printf("cost: making the pictures\n");
  std::fflush(stdout);
  const TPictureSet set24 = MakeSet(o.Root + "/cost24", 6000, 4000, false, 40, 20, true);
  const TPictureSet set2 = MakeSet(o.Root + "/cost2", 1728, 1152, false, 70, 8, true);
  const std::string ini24 = WriteShowSettings(o.Root + "/cost24.ini", set24.Folder, 0, true);
  const std::string iniCpu = WriteShowSettings(o.Root + "/cost-cpu.ini", set24.Folder, 3, true);
  const std::string ini2 = WriteShowSettings(o.Root + "/cost2.ini", set2.Folder, 0, true);
  const std::string iniServer =
      WriteTransitionSettings(o.Root + "/cost-server.ini", set2.Folder, 3);
  auto fehArgs = [&](const TPictureSet& set, bool cycle) {
    // Fitted to the screen as the show fits its pictures (-Z: small ones too).
    std::vector<std::string> a{feh, "-F", "-Z"};
    if (cycle) a.insert(a.end(), {"-D", "3"});
    a.insert(a.end(), set.Files.begin(), set.Files.end());
    return a;
  };
  std::map<std::string, TSamples> samples;
  for (const bool large : {false, true}) {
    const int w = large ? 2 * kScreenW : kScreenW, h = large ? 2 * kScreenH : kScreenH;
    TServer server(w, h);
    if (!server.Dpy()) {
      std::printf("cost: no Xvfb could be started; rows left empty\n");
      return;
    }
    TRunner runner(server.Dpy(), ChildEnvironment(server.Name(), runtime), 0, 0, w, h);
    runner.SetServerPid(server.Pid());
    std::vector<TSession> sessions;
    if (large) {
      sessions = {{"korvani 4k", {o.Korvani, ini2}, TKind::Memory, 300, 8},
                  {"feh 4k", fehArgs(set2, false), TKind::Memory, 300, 8},
                  {"korvani server 4k", {o.Korvani, iniServer}, TKind::ServerCpu, 0, 0}};
    } else {
      sessions = {{"korvani 24", {o.Korvani, ini24}, TKind::Memory, 300, 20},
                  {"feh 24", fehArgs(set24, false), TKind::Memory, 300, 20},
                  {"korvani cpu", {o.Korvani, iniCpu}, TKind::Cpu, 0, 0},
                  {"feh cpu", fehArgs(set24, true), TKind::Cpu, 0, 0}};
    }
    std::mt19937 rng(large ? 5 : 4);
    for (int round = 0; round < o.CostRounds; ++round) {
      std::shuffle(sessions.begin(), sessions.end(), rng);
      for (const TSession& s : sessions) runner.Run(s, samples[s.Key]);
    }
  }
  auto fill = [&](const char* name, double ours, double ref) {
    TBenchCase* c = table.Find(name);
    c->Ours = ours;
    c->Ref = ref;
  };
  fill(kMemory24, Median(samples["korvani 24"].MemoryMb), Median(samples["feh 24"].MemoryMb));
  fill(kMemory4K, Median(samples["korvani 4k"].MemoryMb), Median(samples["feh 4k"].MemoryMb));
  fill(kCpu, Median(samples["korvani cpu"].CpuPerMinute), Median(samples["feh cpu"].CpuPerMinute));
  fill(kServer, Median(samples["korvani server 4k"].ServerCpuPerMinute), 1.0);
  for (const auto& [key, s] : samples)
    std::printf("cost %-12s memory %7.1f MB (n %zu)  cpu %6.2f s a minute (n %zu)\n", key.c_str(),
                Median(s.MemoryMb), s.MemoryMb.size(), Median(s.CpuPerMinute),
                s.CpuPerMinute.size());
  std::fflush(stdout);
}
