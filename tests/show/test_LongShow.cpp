// A long show: 1,000 picture changes by the cycle timer over a folder of 50
// files, 10 of them broken in different ways, with files removed and added
// while the show runs, the mirror switched on and off, and the transition
// kind switched through every kind. Each change must land: the picture its
// number names is on screen (or, for a broken or vanished file, the one
// before stays and only a broken one reports), the transition ends, and the
// live heap after warm-up stays flat.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

// clang-format off
#include <cstddef>
#include <jpeglib.h>
// clang-format on

#include "platform/os/StringList.h"
#include "show/GoToDialog.h"
#include "show/PicturePreparer.h"
#include "show/ShowWindow.h"
#include "support/Fixtures.h"
#include "support/Sanitizer.h"
#include "support_show.h"
#include "transition/TransitionWindow.h"
#ifdef KORVANI_ASAN
// The sanitizer runtime's count of live heap bytes.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

namespace fs = std::filesystem;
using LongShowTest = ShowTest;

constexpr int kChanges = 1000;
constexpr int kWarmUp = 150;

// Bytes the program holds on the heap now (the sanitizer's own count in a
// sanitizer build, where freed blocks sit in quarantine).
size_t LiveHeapBytes() {
#ifdef KORVANI_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 m = ::mallinfo2();
  return m.uordblks + m.hblkhd;
#endif
}

// A w x h 24-bit bitmap whose red channel is the picture's id everywhere.
std::string Bitmap(int w, int h, uint8_t id) {
  return fixtures::Bmp24(w, h, [&](int x, int y) {
    return uint32_t{id} << 16 | uint32_t(x & 0xFF) << 8 | uint32_t((h - 1 - y) & 0xFF);
  });
}

// A w x h JPEG of one flat colour whose red is 4 x id (flat colours survive
// the coding within a step or two).
std::string Jpeg(int w, int h, uint8_t id) {
  fixtures::JpegOptions o;
  o.quality = 95;
  o.progressive = id % 2 != 0;
  const std::vector<uint8_t> f = fixtures::EncodeJpeg(w, h, o, [id](int, int, int k) {
    return k == 0 ? 4 * id : k == 1 ? 100 : 50;
  });
  return std::string(f.begin(), f.end());
}

// Good pictures of a few sizes: smaller than the screen, wider, and larger.
std::string GoodPicture(int id, bool jpeg) {
  static const int sizes[][2] = {{64, 48}, {320, 240}, {1100, 300}, {37, 900}, {1280, 1000}};
  const int* s = sizes[id % 5];
  return jpeg ? Jpeg(s[0], s[1], static_cast<uint8_t>(id))
              : Bitmap(s[0], s[1], static_cast<uint8_t>(id));
}

// The broken files, each failing when it is loaded.
std::vector<std::pair<std::string, std::string>> BrokenFiles() {
  const std::string good = Bitmap(16, 8, 9);
  std::string bpp = good;
  bpp[28] = 7;  // seven bits per pixel
  std::string rle = good;
  rle[30] = 1;  // RLE8 over 24-bit data
  std::string past = good;
  past[10] = static_cast<char>(0xF0);        // pixel data past the end
  const std::string jpeg = Jpeg(64, 64, 8);  // baseline: one SOF0 frame
  std::string huge = jpeg;
  for (size_t i = 0; i + 8 < huge.size(); ++i) {
    if (static_cast<uint8_t>(huge[i]) == 0xFF && static_cast<uint8_t>(huge[i + 1]) == 0xC0) {
      huge[i + 5] = huge[i + 7] = static_cast<char>(0xFF);  // 65500 x 65500
      huge[i + 6] = huge[i + 8] = static_cast<char>(0xDC);
      break;
    }
  }
  return {
      {"b01.bmp", "this is no picture"},
      {"b02.bmp", good.substr(0, 30)},
      {"b03.bmp", bpp},
      {"b04.bmp", rle},
      {"b05.bmp", past},
      {"b06.jpg", "GIF89a and then nothing"},
      {"b07.jpg", jpeg.substr(0, 100)},
      {"b08.jpg", huge},
      {"b09.jpg", ""},
      {"b10.jpg", "\xFF\xD8\xFF\xFE garbage after a comment marker"},
  };
}

// The live heap after each change. It follows the picture held (a large one
// holds 5 MB, and its storage serves the JPEGs after it), so a window's least
// value is the floor without large pictures; growth compares the floor of the
// first 250 changes after warm-up with that of the last 250.
constexpr size_t kWindow = 250;

struct Figures {
  std::vector<size_t> heap;
  int loaded = 0, broken = 0, vanished = 0, mostTicks = 0;
  double slowestMs = 0;  // one change: the load and the transition's first frame
  std::string slowestPath;
};

TEST_F(LongShowTest, AThousandChangesLandAndTheHeapStaysFlat) {
  const std::string images = dir_ + "/images";
  fs::create_directories(images);
  // What each name holds: its id when it is a good picture, 0 when broken,
  // -1 when it is no regular file (skipped without a word).
  std::map<std::string, int> content;
  int nextId = 1;
  auto addGood = [&](bool jpeg) {
    const int id = nextId++;
    char name[32];
    std::snprintf(name, sizeof name, "g%02d.%s", id, jpeg ? "jpg" : "bmp");
    WriteTextFile(images + "/" + name, GoodPicture(id, jpeg));
    content[images + "/" + name] = id;
  };
  for (int i = 0; i < 40; ++i) addGood(i % 3 == 0);
  for (const auto& [name, bytes] : BrokenFiles()) {
    WriteTextFile(images + "/" + name, bytes);
    content[images + "/" + name] = 0;
  }
  ASSERT_EQ(content.size(), 50u);

  WriteIni(
      "[SoortOverloop]\r\nAutomatisch=1\r\nWillekeurigeVolgorde=0\r\nFotoPassendMaken=1\r\n"
      "Overloop=random\r\nSoorten=alles\r\n[Timers]\r\nFotoBlijfTimer=1\r\n");
  StartShow();
  Activate();
  ASSERT_EQ(Form1->Cycle.Count(), 50u);
  g_messages.clear();

  const TTransitionKind kinds[] = {TTransitionKind::Random,      TTransitionKind::Sequential,
                                   TTransitionKind::None,        TTransitionKind::Crumbly,
                                   TTransitionKind::SlideShow,   TTransitionKind::Zooming,
                                   TTransitionKind::IrishCrosses};
  std::set<int> effects;
  Figures f;
  int shown = PictureId();
  // KORVANI_LONG_SHOW_TRACE=FILE writes the live heap after each change there.
  std::FILE* trace = std::getenv("KORVANI_LONG_SHOW_TRACE")
                         ? std::fopen(std::getenv("KORVANI_LONG_SHOW_TRACE"), "w")
                         : nullptr;
  for (int change = 0; change < kChanges; ++change) {
    SCOPED_TRACE("change " + std::to_string(change));
    Form1->Cycle.State.TransitionChoice = kinds[(change / 10) % std::size(kinds)];
    if (change % 250 == 125) Form1->pumSpiegelen->Click();
    if (change % 97 == 50) {
      // Two good pictures go and two new ones come, one of each kind.
      int removed = 0;
      for (auto it = content.begin(); it != content.end() && removed < 2;) {
        if (it->second > 0 && (it->second + change) % 7 == 0) {
          fs::remove(it->first);
          it = content.erase(it);
          ++removed;
        } else {
          ++it;
        }
      }
      addGood(false);
      addGood(true);
    }
    if (change == 300 || change == 600) {
      // A listed picture replaced by a FIFO, which would block a reader that
      // opened it, and by a 100 MB file of zeros.
      for (auto& [path, id] : content) {
        if (id <= 0 || path.ends_with(change == 300 ? ".bmp" : ".jpg")) continue;
        fs::remove(path);
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        id = -1;
        break;
      }
      for (auto& [path, id] : content) {
        if (id <= 0) continue;
        WriteTextFile(path, "");
        fs::resize_file(path, uintmax_t{100} << 20);
        id = 0;
        break;
      }
    }

    const std::vector<std::string> listBefore = Form1->Cycle.Pictures().Lines();
    const uint32_t before = Form1->PictureNumber;
    const size_t messages = g_messages.size();
    const auto start = std::chrono::steady_clock::now();
    Application->Guard([] { Form1->FotoBlijfTimerTimer(); });
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (ms > f.slowestMs) {
      f.slowestMs = ms;
      f.slowestPath = Form1->Cycle.PathOf(Form1->PictureNumber);
    }
    int ticks = 0;
    for (; ticks < 20000 && Form1->TransitionRunning; ++ticks)
      FotoOverloopForm->FotoOverloopTimerTimer();
    ASSERT_FALSE(Form1->TransitionRunning) << "the transition did not end";
    f.mostTicks = std::max(f.mostTicks, ticks);

    // No change lost: the number steps by one, or wraps to 1 past the end.
    const uint32_t now = Form1->PictureNumber;
    const bool wrapped = now == 1;
    if (!wrapped) {
      ASSERT_EQ(now, before + 1);
    }
    TStringList old;
    for (const std::string& line : listBefore) old.Add(line);
    const std::string path =
        wrapped ? Form1->Cycle.PathOf(1) : old.Values("f" + std::to_string(now));
    const auto it = content.find(path);
    if (it == content.end() || it->second < 0) {  // gone since it was listed, or no file
      if (it == content.end()) {
        EXPECT_FALSE(fs::exists(path)) << path;
      }
      EXPECT_EQ(g_messages.size(), messages) << path;
      EXPECT_EQ(PictureId(), shown) << path;
      ++f.vanished;
    } else if (it->second == 0) {
      EXPECT_EQ(g_messages.size(), messages + 1) << path;
      EXPECT_EQ(PictureId(), shown) << path;
      ++f.broken;
    } else {
      EXPECT_EQ(g_messages.size(), messages)
          << path << ": " << (g_messages.empty() ? "" : g_messages.back());
      const bool jpeg = path.ends_with(".jpg");
      const int id = jpeg ? (PictureId() + 2) / 4 : PictureId();
      EXPECT_EQ(id, it->second) << path;
      shown = PictureId();
      ++f.loaded;
    }
    effects.insert(LastEffect());
    if (HasFailure()) break;

    // Sampled once the preparer is done: what it holds then follows the
    // pictures around, not how far its decode had come.
    if (Form1->Preparer()) Form1->Preparer()->WaitIdle();
    if (change >= kWarmUp) f.heap.push_back(LiveHeapBytes());
    if (trace)
      std::fprintf(trace, "%d %zu %s\n", change, LiveHeapBytes(),
                   fs::path(path).filename().c_str());
  }
  if (trace) std::fclose(trace);
  ASSERT_GE(f.heap.size(), 2 * kWindow);
  const double mb = 1 << 20;
  const double first = *std::min_element(f.heap.begin(), f.heap.begin() + kWindow) / mb;
  const double last = *std::min_element(f.heap.end() - kWindow, f.heap.end()) / mb;
  const double most = *std::max_element(f.heap.begin(), f.heap.end()) / mb;

  std::set<int> every;
  for (int e = 0; e <= 34; ++e) every.insert(e);
  EXPECT_EQ(effects, every) << "some effect never ran";
  EXPECT_GT(f.broken, 50);
  EXPECT_GT(f.vanished, 0);
  const double growth = last - first;
  std::printf(
      "long show: %d loaded, %d broken, %d vanished; at most %d ticks a transition; live heap "
      "after "
      "warm-up %.2f MB, in the last %zu changes %.2f MB (growth %.2f MB), at most %.2f MB; slowest "
      "change "
      "%.1f ms (%s)\n",
      f.loaded, f.broken, f.vanished, f.mostTicks, first, kWindow, last, growth, most, f.slowestMs,
      fs::path(f.slowestPath).filename().c_str());
  RecordProperty("heap_growth_kb", std::to_string(static_cast<long>(growth * 1024)));
  EXPECT_LT(growth, 5.0);
}

}  // namespace
