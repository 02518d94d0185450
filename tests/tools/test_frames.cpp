// korvani-frames as a user runs it: its animated GIF, decoded and played
// back, must show what its PNG frames show, frame for frame and at the show's
// pace, and its mistakes must name the option or the file at fault.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kBuild = KORVANI_BUILD_DIR;
const std::string kTool = kBuild + "/korvani-frames";
const std::string kFrom = kBuild + "/images/01-sunset.jpg";
const std::string kTo = kBuild + "/images/07-night.jpg";

struct Outcome {
  int status;
  std::string err;
};

std::string Quote(const std::string& s) { return "'" + s + "'"; }

// `prefix` runs the tool under another command; `out` takes its standard output.
Outcome RunTool(const std::string& args, const fs::path& dir, const std::string& prefix = {},
                const std::string& out = "/dev/null") {
  const fs::path err = dir / "stderr.txt";
  const std::string command =
      prefix + Quote(kTool) + " " + args + " >" + Quote(out) + " 2>" + Quote(err.string());
  const int raw = std::system(command.c_str());
  std::ifstream in(err);
  std::stringstream text;
  text << in.rdbuf();
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, text.str()};
}

class FramesTool : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kTool) || !fs::exists(kFrom) || !fs::exists(kTo))
      GTEST_SKIP() << "needs korvani-frames and the sample pictures in " << kBuild;
    dir_ = fs::temp_directory_path() /
           ("korvani-frames-test-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  fs::path dir_;
};

// A decoded GIF played on a canvas: the picture after each image and the
// time (in 1/100 s) at which that image comes on.
struct Played {
  std::vector<std::vector<uint32_t>> canvases;
  std::vector<int> starts;
  int total = 0;
  bool loops = false;
  int width = 0, height = 0;
};

Played Play(const std::string& path) {
  Played p;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (!gif) {
    ADD_FAILURE() << "cannot open " << path;
    return p;
  }
  if (DGifSlurp(gif) != GIF_OK) {
    ADD_FAILURE() << "cannot decode " << path;
    DGifCloseFile(gif, &error);
    return p;
  }
  p.width = gif->SWidth;
  p.height = gif->SHeight;
  std::vector<uint32_t> canvas(static_cast<size_t>(p.width) * p.height, 0);
  // The loop block comes before the first image, so giflib files it with that image.
  const int count = gif->ImageCount > 0 ? gif->SavedImages[0].ExtensionBlockCount : 0;
  const ExtensionBlock* blocks = count > 0 ? gif->SavedImages[0].ExtensionBlocks : nullptr;
  for (int e = 0; e + 1 < count; ++e) {
    const ExtensionBlock& b = blocks[e];
    if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
        std::string(reinterpret_cast<const char*>(b.Bytes), 11) == "NETSCAPE2.0") {
      const ExtensionBlock& loop = blocks[e + 1];
      p.loops =
          loop.ByteCount == 3 && loop.Bytes[0] == 1 && loop.Bytes[1] == 0 && loop.Bytes[2] == 0;
    }
  }
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    GraphicsControlBlock control{};
    DGifSavedExtensionToGCB(gif, i, &control);
    EXPECT_EQ(control.DisposalMode, DISPOSE_DO_NOT) << "image " << i;
    const ColorMapObject* map =
        image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    const GifImageDesc& d = image.ImageDesc;
    EXPECT_TRUE(d.Left >= 0 && d.Top >= 0 && d.Left + d.Width <= p.width &&
                d.Top + d.Height <= p.height)
        << "image " << i << " lies outside the screen";
    for (int y = 0; y < d.Height; ++y) {
      for (int x = 0; x < d.Width; ++x) {
        const int index = image.RasterBits[y * d.Width + x];
        if (index == control.TransparentColor) continue;
        const GifColorType c = map->Colors[index];
        canvas[static_cast<size_t>(d.Top + y) * p.width + d.Left + x] =
            (uint32_t{c.Red} << 16) | (uint32_t{c.Green} << 8) | c.Blue;
      }
    }
    p.canvases.push_back(canvas);
    p.starts.push_back(p.total);
    p.total += control.DelayTime;
  }
  DGifCloseFile(gif, &error);
  return p;
}

// The share of pixels that differ clearly from the PNG: palette and dither
// move a colour a little, a wrong or missing strip shows the other picture.
double Mismatch(const std::vector<uint32_t>& canvas, const QImage& png) {
  const QImage ref = png.convertToFormat(QImage::Format_RGB32);
  size_t bad = 0;
  for (int y = 0; y < ref.height(); ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(ref.constScanLine(y));
    for (int x = 0; x < ref.width(); ++x) {
      const uint32_t a = canvas[static_cast<size_t>(y) * ref.width() + x], b = row[x];
      int worst = 0;
      for (int shift = 0; shift <= 16; shift += 8)
        worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 255) -
                                         static_cast<int>((b >> shift) & 255)));
      if (worst > 48) ++bad;
    }
  }
  return static_cast<double>(bad) / (static_cast<double>(ref.width()) * ref.height());
}

TEST_F(FramesTool, GifPlaysWhatThePngFramesShow) {
  struct Case {
    int effect;
    const char* what;
  };
  // Strips in the corners, a cross, a full frame per step, a crumble drawn
  // inside the engine's call, the one-frame "none".
  const Case cases[] = {{5, "closing cross"},    {6, "opening cross"},    {33, "zoom out"},
                        {24, "crumble 80 x 80"}, {23, "crumble 10 x 10"}, {0, "none"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path out = dir_ / ("e" + std::to_string(c.effect));
    const std::string gif = (dir_ / ("e" + std::to_string(c.effect) + ".gif")).string();
    const Outcome run =
        RunTool("--effect " + std::to_string(c.effect) + " --size 160x90 --fit --seed 7 --from " +
                    Quote(kFrom) + " --to " + Quote(kTo) + " --out " + Quote(out.string()) +
                    " --gif " + Quote(gif),
                dir_);
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<QImage> frames;
    for (int i = 0;; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "frame_%03d.png", i);
      if (!fs::exists(out / name)) break;
      frames.emplace_back(QString::fromStdString((out / name).string()));
    }
    ASSERT_FALSE(frames.empty());
    const Played p = Play(gif);
    ASSERT_FALSE(p.canvases.empty());
    EXPECT_TRUE(p.loops) << "the GIF does not loop forever";
    EXPECT_EQ(p.width, 160);
    EXPECT_EQ(p.height, 90);

    // One second on the old picture, 50 ms per frame (the crumble inside the
    // call adds its 50 steps), one second on the new picture.
    const int steps = static_cast<int>(frames.size()) + (c.effect == 24 ? 50 : 0);
    EXPECT_EQ(p.total, 100 + 5 * steps + 100);
    EXPECT_LT(Mismatch(p.canvases.back(), frames.back()), 0.005) << "the last picture";
    EXPECT_GE(p.total - p.starts.back(), 100) << "no pause on the last picture";
    if (c.effect == 24) continue;  // its PNG frames start at the end

    // Every image against the PNG frame on screen at its time.
    EXPECT_LT(Mismatch(p.canvases.front(), frames.front()), 0.005) << "the first picture";
    for (size_t i = 1; i < p.canvases.size(); ++i) {
      const int frame = (p.starts[i] - 100) / 5;
      ASSERT_GE(frame, 0);
      ASSERT_LT(frame, static_cast<int>(frames.size()));
      EXPECT_LT(Mismatch(p.canvases[i], frames[static_cast<size_t>(frame)]), 0.005)
          << "image " << i << " against frame " << frame;
    }
  }
}

TEST_F(FramesTool, MistakesNameWhatIsAtFault) {
  const std::string pictures = " --from " + Quote(kFrom) + " --to " + Quote(kTo);
  const std::string unused = Quote((dir_ / "unused.gif").string());
  const std::string missing = (dir_ / "no such picture.jpg").string();
  const std::string notJpeg = (dir_ / "text.jpg").string();
  std::ofstream(notJpeg) << "not a picture";
  const std::string blocker = (dir_ / "a file").string();
  std::ofstream(blocker) << "in the way";
  struct Case {
    std::string args;
    int status;
    std::string named;
  };
  const Case cases[] = {
      {"--effect 35 --size 64x36 --gif " + unused + pictures, 2, "--effect 35"},
      {"--effect 3 --size 64 --gif " + unused + pictures, 2, "--size 64"},
      {"--effect 3 --size 64x36 --gif " + unused + " --frome a.jpg", 2, "--frome"},
      {"--effect 3 --size 64x36" + pictures, 2, "--out or --gif"},
      {"--effect 3 --size 64x36 --sheet --gif " + unused + pictures, 2, "--sheet"},
      {"--effect 3 --size= --gif " + unused + pictures, 2, "--size needs"},
      {"--effect 3 --size 64x36 --fit=1 --gif " + unused + pictures, 2, "--fit takes no value"},
      {"--effect 3 --size 64x36 --gif " + unused + " --from " + Quote(missing) + " --to " +
           Quote(kTo),
       1, missing},
      {"--effect 3 --size 64x36 --gif " + unused + " --from " + Quote(kFrom) + " --to " +
           Quote(notJpeg),
       1, notJpeg},
      {"--effect 3 --size 64x36 --out " + Quote(blocker) + pictures, 1, blocker},
      {"--effect 3 --size 64x36 --gif " + Quote(blocker + "/x.gif") + pictures, 1,
       blocker + "/x.gif"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Outcome run = RunTool(c.args, dir_);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
  }
  // A failed run leaves no half-written GIF.
  const std::string gif = (dir_ / "half.gif").string();
  EXPECT_EQ(RunTool("--effect 3 --size 64x36 --gif " + Quote(gif) + " --from " + Quote(kFrom) +
                        " --to " + Quote(notJpeg),
                    dir_)
                .status,
            1);
  EXPECT_FALSE(fs::exists(gif));
}

// A command prefix under which `dir` is a full disk: a tmpfs of 16 KiB in a
// mount namespace of the tool's own where the system allows one, otherwise a
// file-size limit of 4 KiB, past which every write fails as on a full disk.
// Every output of the cases below is larger than either.
std::string FullDisk(const fs::path& dir) {
  static const bool mountable = std::system("unshare -rm true >/dev/null 2>&1") == 0;
  if (mountable)
    return "unshare -rm sh -c 'mount -t tmpfs -o size=16k none \"" + dir.string() +
           "\" && exec \"$0\" \"$@\"' ";
  return "sh -c 'trap \"\" XFSZ; ulimit -f 8 && exec \"$0\" \"$@\"' ";
}

TEST_F(FramesTool, AFullDiskIsReportedAndLeavesNoHalfGif) {
  const fs::path disk = dir_ / "disk";
  fs::create_directories(disk);
  const std::string pictures =
      " --effect 7 --size 320x180 --from " + Quote(kFrom) + " --to " + Quote(kTo);
  struct Case {
    std::string args, out, named;
  };
  // Frames and a GIF far larger than the disk; the log on a device that is always full.
  const Case cases[] = {
      {pictures + " --out " + Quote((disk / "frames").string()), "/dev/null", "frame_0"},
      {pictures + " --gif " + Quote((disk / "t.gif").string()), "/dev/null", "t.gif"},
      {pictures + " --out " + Quote((dir_ / "logged").string()) + " --log", "/dev/full",
       "standard output"},
      {"--list", "/dev/full", "standard output"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Outcome run = RunTool(c.args, dir_, c.out == "/dev/full" ? "" : FullDisk(disk), c.out);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
  }
  EXPECT_FALSE(fs::exists(disk / "t.gif"));
}

TEST_F(FramesTool, OnlyRegularFilesAreReadAndNoneBlocks) {
  const std::string fifo = (dir_ / "pipe.jpg").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = (dir_ / "folder.bmp").string();
  fs::create_directories(folder);
  for (const std::string& from : {fifo, folder}) {
    SCOPED_TRACE(from);
    // The bound only ends a run that would block for ever.
    const Outcome run = RunTool("--effect 3 --size 64x36 --out " + Quote((dir_ / "o").string()) +
                                    " --from " + Quote(from) + " --to " + Quote(kTo),
                                dir_, "timeout 20 ");
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find(from + ": not a regular file"), std::string::npos) << run.err;
  }
}

TEST_F(FramesTool, SizeOverTheLimitNamesTheLimitOnTheArea) {
  // Each side is well within bounds; the screen's area is what is too large.
  const Outcome run =
      RunTool("--effect 3 --size 20000x20000 --out " + Quote((dir_ / "o").string()) + " --from " +
                  Quote(kFrom) + " --to " + Quote(kTo),
              dir_);
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("400000000 pixels"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("268435456"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("each"), std::string::npos) << run.err;
  // A long strip of a legal area is a legal screen for PNG frames.
  EXPECT_EQ(RunTool("--effect 0 --size 40000x2 --out " + Quote((dir_ / "strip").string()) +
                        " --from " + Quote(kFrom) + " --to " + Quote(kTo),
                    dir_)
                .status,
            0);
}

// "--opt=value" works like "--opt value", and what the tool writes is meant
// to be shared: it gets the user's normal file mode, not a private one.
TEST_F(FramesTool, ValuesAfterAnEqualsSignAndOutputsInTheNormalFileMode) {
  const mode_t old = umask(022);
  const std::string gif = (dir_ / "eq.gif").string();
  const fs::path out = dir_ / "eq";
  const Outcome run =
      RunTool("--effect=7 --size=64x36 --from=" + Quote(kFrom) + " --to=" + Quote(kTo) +
                  " --gif=" + Quote(gif) + " --out=" + Quote(out.string()) + " --sheet",
              dir_);
  umask(old);
  ASSERT_EQ(run.status, 0) << run.err;
  for (const fs::path& file : {fs::path(gif), out / "frame_000.png", out / "sheet.png"}) {
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0) << file;
    EXPECT_EQ(st.st_mode & 0777, 0644u) << file;
  }
  EXPECT_EQ(Play(gif).width, 64);
}

TEST_F(FramesTool, ListNamesEveryEffectAndHelpExplainsTheOptions) {
  const fs::path list = dir_ / "list.txt";
  ASSERT_EQ(std::system((Quote(kTool) + " --list >" + Quote(list.string())).c_str()), 0);
  std::ifstream in(list);
  std::string line;
  int expected = 0;
  while (std::getline(in, line)) {
    EXPECT_EQ(std::atoi(line.c_str()), expected) << line;
    EXPECT_GT(line.size(), 10u) << "no description: " << line;
    ++expected;
  }
  EXPECT_EQ(expected, 35);

  const fs::path help = dir_ / "help.txt";
  ASSERT_EQ(std::system((Quote(kTool) + " --help >" + Quote(help.string())).c_str()), 0);
  std::ifstream h(help);
  std::stringstream text;
  text << h.rdbuf();
  for (const char* option : {"--effect", "--size", "--from", "--to", "--out", "--gif", "--fit",
                             "--seed", "--log", "--sheet", "--list"})
    EXPECT_NE(text.str().find(option), std::string::npos) << option;
}

}  // namespace

// The tool loads as the show does: a phone's JPEG stored on its side comes
// upright, a transparent PNG shows the show's background, and a broken PNG is
// named in the PNG decoder's words.
TEST_F(FramesTool, PhotosOfEveryKindLoadAsTheShowLoadsThem) {
  const std::string tagged = (dir_ / "phone.jpg").string(), clear = (dir_ / "clear.png").string();
  const std::string broken = (dir_ / "broken.png").string();
  ASSERT_EQ(std::system(("convert -size 6x4 xc:'#00FF00' -quality 100 " + Quote(tagged) +
                         " && exiftool -q -overwrite_original -Orientation#=6 " + Quote(tagged) +
                         " && convert -size 4x4 xc:none " + Quote(clear) +
                         " && printf '\\211PNG' > " + Quote(broken))
                            .c_str()),
            0);
  const fs::path out = dir_ / "photos";
  const Outcome run = RunTool("--effect 0 --size 20x20 --from " + Quote(clear) + " --to " +
                                  Quote(tagged) + " --out " + Quote(out.string()),
                              dir_);
  ASSERT_EQ(run.status, 0) << run.err;
  QImage first(QString::fromStdString((out / "frame_000.png").string()));
  ASSERT_FALSE(first.isNull());
  const QImage last = QImage(QString::fromStdString((out / "frame_001.png").string())).isNull()
                          ? first
                          : QImage(QString::fromStdString((out / "frame_001.png").string()));
  // Upright, the 4 x 6 picture lies over columns 8..11 and rows 7..12 of the
  // 20 x 20 screen; stored, it would cover columns 7..12, rows 8..11.
  EXPECT_GT(qGreen(last.pixel(8, 7)), 200);
  EXPECT_LT(qGreen(last.pixel(7, 8)), 50);

  const Outcome bad = RunTool("--effect 0 --size 20x20 --from " + Quote(broken) + " --to " +
                                  Quote(tagged) + " --out " + Quote((dir_ / "bad").string()),
                              dir_);
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("cannot read " + broken + ": PNG error: "), std::string::npos) << bad.err;
}
