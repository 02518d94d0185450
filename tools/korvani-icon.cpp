// korvani-icon DIR: draws the program's icon (the same picture as
// data/korvani.svg: a framed landscape half revealed by a wipe, over a
// progress bar) as PNG files of the sizes a desktop asks for, into
// DIR/<n>x<n>/apps/korvani.png.
#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QSaveFile>
#include <cstdio>

static QImage DrawIcon(int size) {
  QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 256.0, size / 256.0);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor("#101418"));
  p.drawRoundedRect(QRectF(8, 8, 240, 240), 36, 36);
  p.setBrush(QColor("#2b6cb0"));
  p.drawRoundedRect(QRectF(36, 52, 184, 138), 10, 10);
  p.setBrush(QColor("#f6ad55"));
  p.drawPolygon(QPolygonF({{36, 190}, {100, 112}, {150, 166}, {176, 140}, {220, 190}}));
  p.setBrush(QColor("#fefcbf"));
  p.drawEllipse(QPointF(178, 88), 18, 18);
  p.setBrush(QColor(0, 0, 0, 89));
  p.drawRect(QRectF(128, 52, 92, 138));
  p.setBrush(QColor("#fefcbf"));
  p.drawRect(QRectF(124, 44, 8, 154));
  p.setBrush(QColor("#4a5568"));
  p.drawRoundedRect(QRectF(36, 206, 184, 14), 7, 7);
  p.setBrush(QColor("#f6ad55"));
  p.drawRoundedRect(QRectF(36, 206, 110, 14), 7, 7);
  return img;
}

int main(int argc, char** argv) {
  constexpr const char* kUsage = "usage: korvani-icon DIR";
  const QByteArray arg = argc == 2 ? QByteArray(argv[1]) : QByteArray();
  if (arg == "--help" || arg == "-h") {
    std::printf(
        "%s\n\nDraws the Korvani icon as PNG files of the sizes a desktop asks for,\n"
        "into DIR/<n>x<n>/apps/korvani.png.\n",
        kUsage);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  // A name beginning with "-" is an option, never the folder: "./-x" names that one.
  if (argc != 2 || arg.startsWith('-')) {
    if (argc == 2) std::fprintf(stderr, "korvani-icon: unknown option %s\n", argv[1]);
    std::fprintf(stderr, "%s\n", kUsage);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    const QString dir = QString("%1/%2x%2/apps").arg(argv[1]).arg(size);
    // Saved whole or not at all, in one unbuffered write whose result is
    // checked (a buffered file's last flush could fail unseen).
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QSaveFile file(dir + "/korvani.png");
    if (!QDir().mkpath(dir) || !buffer.open(QIODevice::WriteOnly) ||
        !DrawIcon(size).save(&buffer, "PNG") ||
        !file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        file.write(bytes) != bytes.size() || !file.commit()) {
      std::fprintf(stderr, "korvani-icon: cannot write %s\n", qPrintable(dir));
      return 1;
    }
  }
  return 0;
}
