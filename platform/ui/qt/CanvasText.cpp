// Text on a canvas through Qt, drawn into the bitmap's own memory, and the
// Qt face of a font, shared with the controls.
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>
#include <algorithm>

#include "platform/raster/Copy.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/qt/QtSupport.h"

QFont ToQFont(const TFont& f) {
  const QString family = QString::fromStdString(f.Name);
  // Courier-like names ask for a fixed-pitch face, every other one for sans-serif.
  const QString lower = family.toLower();
  const bool fixedPitch =
      lower.contains(QStringLiteral("courier")) || lower.contains(QStringLiteral("mono"));
  QFont font;
  // A face that is not installed gives way to the plain face of its kind.
  if (QFontDatabase::hasFamily(family)) {
    font.setFamily(family);
  } else {
    font.setFamily(fixedPitch ? QStringLiteral("monospace") : QStringLiteral("sans-serif"));
  }
  font.setStyleHint(fixedPitch ? QFont::TypeWriter : QFont::SansSerif);
  font.setPixelSize(FontPixelHeight(f));
  font.setBold(f.Bold);
  return font;
}

void TCanvas::TextOut(int32_t x, int32_t y, const std::string& text) {
  TBitmap& b = Bitmap();
  if (text.empty() || b.Empty()) return;
  const QString qtext = QString::fromStdString(text);
  // The image works on the bitmap's own pixels; nothing is copied.
  QImage image(reinterpret_cast<uchar*>(b.Bits()), b.Width(), b.Height(),
               static_cast<qsizetype>(b.Width()) * static_cast<qsizetype>(sizeof(TPixel)),
               QImage::Format_RGB32);
  // The font's pixels are the design's: on a scaled screen the text keeps
  // its size relative to the screen, as the controls' text does.
  QFont font = ToQFont(Font);
  font.setPixelSize(std::max(1, qRound(font.pixelSize() * ui_qt::DevicePixelRatio())));
  const QFontMetrics metrics(font, &image);
  const TRect box = ClippedBox(x, y, metrics.horizontalAdvance(qtext), metrics.height(), b);
  if (box.Left >= box.Right || box.Top >= box.Bottom) return;
  ::FillRect(b, box, ColorToPixel(Brush.Color));
  {
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(ui_qt::ToQColor(Font.Color));
    painter.setClipRect(QRect(box.Left, box.Top, box.Right - box.Left, box.Bottom - box.Top));
    painter.drawText(QPointF(double(x), double(y) + metrics.ascent()), qtext);
  }
  owner_.CanvasChanged(box);
}
