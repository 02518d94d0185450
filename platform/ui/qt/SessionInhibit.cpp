// The inhibition on its own thread and its own bus connection: connect, ask
// the desktop portal (org.freedesktop.portal.Inhibit, idle) and, where no
// portal answers, org.freedesktop.ScreenSaver; wait until told to stop,
// release what was held, disconnect. A service that is not on the bus answers
// at once with an error; one that never answers costs a timeout on this
// thread only.
#include "platform/ui/SessionInhibit.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QString>
#include <QVariantMap>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

constexpr int kCallTimeoutMs = 3000;
constexpr auto kStopWait = std::chrono::milliseconds(1200);
const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kConnection = QStringLiteral("korvani-inhibit");
const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
constexpr uint kPortalIdle = 8;  // the Inhibit call's flag for idleness

struct TInhibitState {
  std::mutex mutex;
  std::condition_variable changed;
  std::thread worker;
  bool running = false;
  bool stop = false;
  bool done = false;
  bool stuck = false;
};

TInhibitState& State() {
  static TInhibitState* s = new TInhibitState();  // outlives a stuck worker
  return *s;
}

// Inhibit on the object path desktops use, or on the older short one.
bool Inhibit(QDBusConnection& bus, const QString& reason, uint& cookie, QString& path) {
  for (const QString& p :
       {QStringLiteral("/org/freedesktop/ScreenSaver"), QStringLiteral("/ScreenSaver")}) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, p, kService, QStringLiteral("Inhibit"));
    call << QStringLiteral("Korvani") << reason;
    const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
      cookie = reply.arguments().constFirst().toUInt();
      path = p;
      return true;
    }
    // No such service, or it does not answer: trying the other path is no use.
    if (reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.UnknownObject") &&
        reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.UnknownMethod"))
      return false;
  }
  return false;
}

// The portal's inhibition: its answer names a request object whose Close
// releases it.
bool PortalInhibit(QDBusConnection& bus, const QString& reason, QString& handle) {
  QDBusMessage call = QDBusMessage::createMethodCall(
      kPortal, QStringLiteral("/org/freedesktop/portal/desktop"),
      QStringLiteral("org.freedesktop.portal.Inhibit"), QStringLiteral("Inhibit"));
  call << QString() << kPortalIdle << QVariantMap{{QStringLiteral("reason"), reason}};
  const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
  handle = qvariant_cast<QDBusObjectPath>(reply.arguments().constFirst()).path();
  return !handle.isEmpty();
}

void Work(QString reason) {
  TInhibitState& s = State();
  {
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnection);
    QString handle, path;
    uint cookie = 0;
    const bool portal = bus.isConnected() && PortalInhibit(bus, reason, handle);
    const bool saver = !portal && bus.isConnected() && Inhibit(bus, reason, cookie, path);
    {
      std::unique_lock lock(s.mutex);
      s.changed.wait(lock, [&] { return s.stop; });
    }
    if (portal) {
      bus.call(QDBusMessage::createMethodCall(kPortal, handle,
                                              QStringLiteral("org.freedesktop.portal.Request"),
                                              QStringLiteral("Close")),
               QDBus::Block, kCallTimeoutMs);
    } else if (saver) {
      QDBusMessage call =
          QDBusMessage::createMethodCall(kService, path, kService, QStringLiteral("UnInhibit"));
      call << cookie;
      bus.call(call, QDBus::Block, kCallTimeoutMs);
    }
  }
  QDBusConnection::disconnectFromBus(kConnection);
  std::lock_guard lock(s.mutex);
  s.done = true;
  s.changed.notify_all();
}

}  // namespace

void StartSessionInhibit(const std::string& reason) {
  TInhibitState& s = State();
  std::lock_guard lock(s.mutex);
  if (s.running || s.stuck) return;
  s.running = true;
  s.stop = false;
  s.done = false;
  s.worker = std::thread(Work, QString::fromStdString(reason));
}

void StopSessionInhibit() {
  TInhibitState& s = State();
  std::unique_lock lock(s.mutex);
  if (!s.running) return;
  s.stop = true;
  s.changed.notify_all();
  if (s.changed.wait_for(lock, kStopWait, [&] { return s.done; })) {
    lock.unlock();
    s.worker.join();
    lock.lock();
  } else {
    s.worker.detach();
    s.stuck = true;
  }
  s.running = false;
}

bool SessionInhibitStuck() {
  TInhibitState& s = State();
  std::lock_guard lock(s.mutex);
  return s.stuck;
}
