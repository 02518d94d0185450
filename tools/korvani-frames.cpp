// korvani-frames: plays one transition of the real transition window on a
// screen of a chosen size, without any window, and writes every frame as a
// PNG picture, so that an effect can be looked at, shared or checked.
//
//   korvani-frames --effect N --size WxH --from FILE --to FILE --out DIR
//                  [--fit] [--seed S] [--log] [--sheet]
//
// The "from" picture is composed and shown first with effect 0 (not logged),
// then the "to" picture with effect N. DIR/frame_000.png is the screen when
// ShowPicture has returned, frame_001.png ... the screen after each frame.
// --log prints one line per DoeCopy of that transition: "F dL dT dR dB sL sT
// sR sB", F being 0 inside ShowPicture and n in the n-th frame. --sheet also
// writes DIR/sheet.png, every frame small in one picture.
//
// Exit status: 0 done, 1 a picture could not be loaded or a frame written
// (the program's own message on standard error), 2 a usage error.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/Runtime.h"
#include "platform/ui/Forms.h"
#include "platform/ui/JPEGImage.h"
#include "transition/Overloop.h"
#include "transition/ShowTarget.h"

namespace {

constexpr const char* kUsage =
    "usage: korvani-frames --effect N --size WxH --from FILE --to FILE --out DIR "
    "[--fit] [--seed S] [--log] [--sheet]";

struct Options {
  int effect = -1;
  int32_t width = 0, height = 0;
  std::string from, to, out;
  bool fit = false, log = false, sheet = false;
  std::optional<uint32_t> seed;
};

// A whole decimal number within [lo, hi].
bool ParseNumber(const std::string& text, long long lo, long long hi, long long& value) {
  if (text.empty() || text.size() > 12) return false;
  size_t i = 0;
  if (text[0] == '-') i = 1;
  if (i == text.size()) return false;
  for (size_t k = i; k < text.size(); ++k)
    if (text[k] < '0' || text[k] > '9') return false;
  value = std::stoll(text);
  return value >= lo && value <= hi;
}

bool ParseSize(const std::string& text, int32_t& w, int32_t& h) {
  const size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  long long a = 0, b = 0;
  if (!ParseNumber(text.substr(0, x), 1, 32768, a) || !ParseNumber(text.substr(x + 1), 1, 32768, b))
    return false;
  if (a * b > TBitmap::MaxPixels) return false;
  w = static_cast<int32_t>(a);
  h = static_cast<int32_t>(b);
  return true;
}

// Returns the problem, empty when the options are complete and sound.
std::string Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    std::string v;
    long long n = 0;
    if (arg == "--fit") {
      o.fit = true;
    } else if (arg == "--log") {
      o.log = true;
    } else if (arg == "--sheet") {
      o.sheet = true;
    } else if (arg == "--effect") {
      if (!value(v) || !ParseNumber(v, 0, kLastEffectNumber, n)) return "effect must be 0 to 34";
      o.effect = static_cast<int>(n);
    } else if (arg == "--size") {
      if (!value(v) || !ParseSize(v, o.width, o.height)) return "bad size, expected WxH";
    } else if (arg == "--seed") {
      if (!value(v) || !ParseNumber(v, 0, 4294967295LL, n)) return "bad seed";
      o.seed = static_cast<uint32_t>(n);
    } else if (arg == "--from") {
      if (!value(o.from)) return "--from needs a file";
    } else if (arg == "--to") {
      if (!value(o.to)) return "--to needs a file";
    } else if (arg == "--out") {
      if (!value(o.out)) return "--out needs a folder";
    } else {
      return "unknown option " + arg;
    }
  }
  if (o.effect < 0) return "--effect is missing";
  if (o.width == 0) return "--size is missing";
  if (o.from.empty() || o.to.empty()) return "--from and --to are needed";
  if (o.out.empty()) return "--out is missing";
  return {};
}

// Loads a picture as the show window does: names containing ".bmp" through
// the bitmap loader, everything else as JPEG, at its own size.
void LoadPicture(TImage& image, const std::string& fileName) {
  if (LowerCase(fileName).find(".bmp") != std::string::npos) {
    image.Picture.LoadFromFile(fileName);
  } else {
    TBitmap decoded;
    {
      TJPEGImage jpeg;
      jpeg.LoadFromFile(fileName);
      jpeg.DecodeInto(decoded);
    }
    image.Picture.Assign(std::make_unique<TBitmapGraphic>(std::move(decoded)));
  }
  image.SetSize(image.Picture.Width(), image.Picture.Height());
}

QImage ScreenImage(const TBitmap& b) {
  return QImage(reinterpret_cast<const uchar*>(b.Bits()), b.Width(), b.Height(),
                static_cast<qsizetype>(b.Width()) * 4, QImage::Format_RGB32);
}

QImage ContactSheet(const std::vector<QImage>& thumbs) {
  constexpr int kColumns = 8, kGap = 4, kCaption = 14;
  const int tw = thumbs.front().width(), th = thumbs.front().height();
  const int rows = (static_cast<int>(thumbs.size()) + kColumns - 1) / kColumns;
  QImage sheet(kGap + kColumns * (tw + kGap), kGap + rows * (th + kCaption + kGap),
               QImage::Format_RGB32);
  sheet.fill(QColor(64, 64, 64));
  QPainter painter(&sheet);
  painter.setPen(Qt::white);
  for (size_t i = 0; i < thumbs.size(); ++i) {
    const int x = kGap + static_cast<int>(i % kColumns) * (tw + kGap);
    const int y = kGap + static_cast<int>(i / kColumns) * (th + kCaption + kGap);
    painter.drawImage(x, y, thumbs[i]);
    painter.drawText(x, y + th + kCaption - 3, QString::number(static_cast<qulonglong>(i)));
  }
  return sheet;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (const std::string problem = Parse(argc, argv, o); !problem.empty()) {
    std::fprintf(stderr, "korvani-frames: %s; %s\n", problem.c_str(), kUsage);
    return 2;
  }

  // The transition window reads the screen size when it is created.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Standard error carries only our own messages; Qt's notes about the
  // headless environment would be mistaken for them.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
  });
  SetScreenSizeOverride(o.width, o.height);
  TApplication app;
  std::string reported;
  app.MessageBoxHook = [&](const std::string& text) { reported = text; };
  if (o.seed) {
    SetRandSeed(*o.seed);
  } else {
    Randomize();
  }
  Application->CreateForm(FotoOverloopForm);
  if (!reported.empty()) {
    std::fprintf(stderr, "%s\n", reported.c_str());
    return 1;
  }
  TFotoOverloopForm& engine = *FotoOverloopForm;
  TBitmapShowTarget screen(o.width, o.height);

  std::error_code ec;
  std::filesystem::create_directories(o.out, ec);
  const QString outDir = QString::fromStdString(o.out);
  const int thumbWidth = std::min(o.width, 192);
  const int thumbHeight = std::max(1, static_cast<int>(int64_t{o.height} * thumbWidth / o.width));
  std::vector<QImage> thumbs;

  int frame = 0;
  const auto writeFrame = [&] {
    const QImage shot = ScreenImage(screen.Surface);
    const QString path = outDir + QString::asprintf("/frame_%03d.png", frame);
    if (!shot.save(path, "PNG")) {
      std::fprintf(stderr, "korvani-frames: cannot write %s\n", path.toStdString().c_str());
      return false;
    }
    if (o.sheet) {
      thumbs.push_back(shot.scaled(thumbWidth, thumbHeight, Qt::IgnoreAspectRatio,
                                   Qt::SmoothTransformation));
    }
    return true;
  };

  try {
    TImage from, to;
    LoadPicture(from, o.from);
    LoadPicture(to, o.to);

    engine.ShowPicture(screen, from, 0, false, o.fit);
    while (screen.TransitionRunning) engine.FotoOverloopTimerTimer();

    if (o.log) {
      engine.OnCopy = [&](const TRect& d, const TRect& s) {
        std::printf("%d %d %d %d %d %d %d %d %d\n", frame, d.Left, d.Top, d.Right, d.Bottom,
                    s.Left, s.Top, s.Right, s.Bottom);
      };
    }
    engine.ShowPicture(screen, to, static_cast<uint16_t>(o.effect), false, o.fit);
    if (!writeFrame()) return 1;
    while (screen.TransitionRunning) {
      ++frame;
      engine.FotoOverloopTimerTimer();
      if (!writeFrame()) return 1;
    }
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  std::fflush(stdout);

  if (o.sheet) {
    const QString path = outDir + "/sheet.png";
    if (!ContactSheet(thumbs).save(path, "PNG")) {
      std::fprintf(stderr, "korvani-frames: cannot write %s\n", path.toStdString().c_str());
      return 1;
    }
  }
  return 0;
}
