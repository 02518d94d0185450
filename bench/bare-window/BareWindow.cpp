// The reference of the start-up row: a bare Qt window, full screen, that
// shows a picture it already holds (made in memory, nothing decoded) with
// the band colours of the latency pictures. Whatever the show takes beyond
// this is its own work.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QWidget>

namespace {
class TReadyPicture : public QWidget {
 public:
  TReadyPicture() : picture_(1920, 1080, QImage::Format_RGB32) {
    picture_.fill(QColor(220, 40, 40));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.drawImage(0, 0, picture_);
  }

 private:
  QImage picture_;
};
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  TReadyPicture window;
  // Placed on the screen first: with no window manager, full-screen state
  // alone does not size the window.
  window.setGeometry(QApplication::primaryScreen()->geometry());
  window.showFullScreen();
  return app.exec();
}
