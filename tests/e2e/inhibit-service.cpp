// A stand-in for a desktop's org.freedesktop.ScreenSaver on the session bus,
// for the end-to-end tests. Every Inhibit and UnInhibit call is printed as one
// line ("Inhibit <application> <cookie>", "UnInhibit <cookie>") to stdout.
//   inhibit-service            answer the calls
//   inhibit-service --silent   take the name but never answer (a hanging desktop)
//   inhibit-service --portal   the desktop portal instead: "PortalInhibit
//                              <flags> <n>" and, when its request is closed,
//                              "PortalClose <n>"
//   inhibit-service --deaf PATH  listen on a socket at PATH and never say a
//                                word (a hanging bus)
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <cstdio>
#include <cstring>

namespace {

class ScreenSaver : public QDBusVirtualObject {
 public:
  explicit ScreenSaver(bool silent) : silent_(silent) {}
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override {
    if (m.interface() != QLatin1String("org.freedesktop.ScreenSaver")) return false;
    if (m.member() == QLatin1String("Inhibit") && m.arguments().size() == 2) {
      const uint cookie = ++next_;
      std::printf("Inhibit %s %u\n", qPrintable(m.arguments()[0].toString()), cookie);
      std::fflush(stdout);
      if (silent_) {
        m.setDelayedReply(true);  // and never send it
        return true;
      }
      bus.send(m.createReply(QVariant::fromValue(cookie)));
      return true;
    }
    if (m.member() == QLatin1String("UnInhibit") && m.arguments().size() == 1) {
      std::printf("UnInhibit %u\n", m.arguments()[0].toUInt());
      std::fflush(stdout);
      bus.send(m.createReply());
      return true;
    }
    return false;
  }

 private:
  bool silent_;
  uint next_ = 0;
};

// The portal's Inhibit answers with a request object of its own; closing that
// object ends the inhibition.
class Portal : public QDBusVirtualObject {
 public:
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override {
    if (m.interface() == QLatin1String("org.freedesktop.portal.Inhibit") &&
        m.member() == QLatin1String("Inhibit") && m.arguments().size() == 3) {
      const uint n = ++next_;
      std::printf("PortalInhibit %u %u\n", m.arguments()[1].toUInt(), n);
      std::fflush(stdout);
      const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1").arg(n);
      bus.send(m.createReply(QVariant::fromValue(QDBusObjectPath(path))));
      return true;
    }
    if (m.interface() == QLatin1String("org.freedesktop.portal.Request") &&
        m.member() == QLatin1String("Close")) {
      std::printf("PortalClose %s\n", qPrintable(m.path().section(QLatin1Char('/'), -1)));
      std::fflush(stdout);
      bus.send(m.createReply());
      return true;
    }
    return false;
  }

 private:
  uint next_ = 0;
};

int Deaf(const char* path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path, sizeof addr.sun_path - 1);
  unlink(path);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(fd, 8) != 0)
    return 1;
  std::printf("listening\n");
  std::fflush(stdout);
  for (;;) {
    const int c = accept(fd, nullptr, nullptr);
    (void)c;  // kept open, never read or written
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--deaf") == 0) return Deaf(argv[2]);
  QCoreApplication app(argc, argv);
  if (argc == 2 && std::strcmp(argv[1], "--portal") == 0) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    Portal portal;
    if (!bus.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                   QDBusConnection::SubPath) ||
        !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
      std::fprintf(stderr, "inhibit-service: cannot take the portal's name\n");
      return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
  }
  const bool silent = argc == 2 && std::strcmp(argv[1], "--silent") == 0;
  QDBusConnection bus = QDBusConnection::sessionBus();
  ScreenSaver object(silent);
  if (!bus.registerVirtualObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &object) ||
      !bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver"))) {
    std::fprintf(stderr, "inhibit-service: cannot take the name\n");
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  return app.exec();
}
