/*
 * Posts notifications over D-Bus and tells of clicks and closes on them. Authorization, permission
 * and posting all go through one probe, which asks the server for its capabilities and keeps the
 * answer in m_server. A post then subscribes to the server's signals where it offers actions,
 * sends Notify and keeps the returned id; later signals count only if both sender and id match
 * what was kept. The calls do not block: their answers reach the callbacks from the event loop.
 */
#include "freedesktop_notifications.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QPointer>
#include <QTimer>

namespace vantel::notifier {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

// Calls without blocking; `done` gets the reply or the error, at the latest after the time-out.
void callAsync(QDBusConnection &bus, const QDBusMessage &message, int timeoutMs, QObject *context,
               std::function<void(const QDBusMessage &)> done)
{
    // Without a bus the error still comes from the event loop, so callers meet the same order of
    // events either way; it also fails the ReplyMessage test they make.
    if (!bus.isConnected()) {
        QTimer::singleShot(0, context,
                           [done] { done(QDBusMessage::createError(QDBusError::Disconnected, {})); });
        return;
    }
    // The watcher is a child of context, so destroying context drops a call still on its way and
    // done does not run.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, timeoutMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [watcher, done] {
        watcher->deleteLater();
        done(watcher->reply());
    });
}

} // namespace

FreedesktopNotificationCenter::FreedesktopNotificationCenter(QDBusConnection bus, int callTimeoutMs,
                                                             QObject *parent)
    : NotificationCenter(parent), m_bus(std::move(bus)), m_timeoutMs(callTimeoutMs)
{
}

void FreedesktopNotificationCenter::probe(std::function<void(const std::optional<Server> &)> done)
{
    // The outer optional tells whether a probe has ended, the inner one whether it found a server;
    // a failure is kept as well and not asked again.
    if (m_server) {
        const auto server = *m_server;
        QTimer::singleShot(0, this, [done, server] { done(server); });
        return;
    }
    const QDBusMessage message =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
    QPointer<FreedesktopNotificationCenter> self(this);
    callAsync(m_bus, message, m_timeoutMs, this, [self, done](const QDBusMessage &reply) {
        if (!self)
            return;
        std::optional<Server> server;
        // The sender of the reply is the server's unique bus name, which its signals carry too;
        // the name in kService can pass to another process.
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.service().isEmpty())
            server = Server{reply.service(), reply.arguments().value(0).toStringList()};
        self->m_server = server;
        done(server);
    });
}

void FreedesktopNotificationCenter::requestAuthorization(std::function<void(bool)> done)
{
    // The desktop asks nobody: notifications are allowed wherever a notification server runs.
    probe([done](const std::optional<Server> &server) { done(server.has_value()); });
}

// Denied is not among the answers: without a server the permission is NotDetermined, which
// notificationText writes as "not_asked".
void FreedesktopNotificationCenter::currentPermission(std::function<void(NotificationPermission)> done)
{
    probe([done](const std::optional<Server> &server) {
        done(server ? NotificationPermission::Authorized : NotificationPermission::NotDetermined);
    });
}

QVariantList FreedesktopNotificationCenter::notifyArguments(const NotificationContent &content,
                                                            const QStringList &capabilities)
{
    // The summary is plain text on every server; the body is markup where the server says so.
    const QString body =
        capabilities.contains(QStringLiteral("body-markup")) ? content.body.toHtmlEscaped() : content.body;
    // Actions go in pairs of key and label, and "default" is the key for a click on the
    // notification itself. Without the capability the list stays empty, and add reports that no
    // clicks will come.
    QStringList actions;
    if (capabilities.contains(QStringLiteral("actions")))
        actions = {QStringLiteral("default"), QStringLiteral("Open")};
    QVariantMap hints;
    // The urgency hint has to be a byte on the bus, hence uchar; a plain int would go out as a
    // different type.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(content.style.timeSensitive ? 2 : 1));
    if (content.style.sound)
        hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    else
        hints.insert(QStringLiteral("suppress-sound"), true);
    // Order and types must match the signature of Notify: id 0 asks for a new notification instead
    // of replacing one, and -1 leaves the time on screen to the server.
    return {
        QStringLiteral("Vantel Antivirus"), uint(0), QString(), content.title, body, actions, hints, int(-1)};
}

void FreedesktopNotificationCenter::add(const NotificationContent &content,
                                        std::function<void(bool, bool)> done)
{
    QPointer<FreedesktopNotificationCenter> self(this);
    probe([self, content, done](const std::optional<Server> &server) {
        if (!self)
            return;
        if (!server) {
            done(false, false);
            return;
        }
        const bool actions = server->capabilities.contains(QStringLiteral("actions"));
        // Listen before posting, so that no answer of the server can slip past.
        if (actions)
            self->listenTo(server->uniqueName);
        QDBusMessage message =
            QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
        message.setArguments(notifyArguments(content, server->capabilities));
        callAsync(self->m_bus, message, self->m_timeoutMs, self,
                  [self, done, actions](const QDBusMessage &reply) {
                      if (!self)
                          return;
                      // A reply without arguments brings no id to match signals against, so it
                      // counts as a failure.
                      if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
                          done(false, false);
                          return;
                      }
                      // The server may have been replaced since it was asked; its clicks come from the one
                      // that answered.
                      if (actions && reply.service() != self->m_listening)
                          self->listenTo(reply.service());
                      // Only the latest id is kept; after a second add, signals for the first
                      // notification no longer pass isOwn.
                      self->m_posted = reply.arguments().first().toUInt();
                      done(true, actions);
                  });
    });
}

void FreedesktopNotificationCenter::listenTo(const QString &uniqueName)
{
    // The old subscriptions go first, even when the name is unchanged, so that they do not stay
    // beside the new ones.
    if (!m_listening.isEmpty()) {
        m_bus.disconnect(m_listening, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                         SLOT(onActionInvoked(uint, QString, QDBusMessage)));
        m_bus.disconnect(m_listening, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                         SLOT(onNotificationClosed(uint, uint, QDBusMessage)));
    }
    m_listening = uniqueName;
    // The slots take a QDBusMessage after the signal's own arguments, so that isOwn can read the
    // sender.
    m_bus.connect(uniqueName, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                  SLOT(onActionInvoked(uint, QString, QDBusMessage)));
    m_bus.connect(uniqueName, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                  SLOT(onNotificationClosed(uint, uint, QDBusMessage)));
}

bool FreedesktopNotificationCenter::isOwn(uint id, const QDBusMessage &message) const
{
    // Only the server that answered our Notify speaks for our notification; anyone else on the bus may send
    // signals of the same name.
    return m_posted && *m_posted == id && !m_listening.isEmpty() && message.service() == m_listening;
}

// The action key is not looked at: notifyArguments offers a single action, so an action on our
// notification is a click.
void FreedesktopNotificationCenter::onActionInvoked(uint id, const QString &, const QDBusMessage &message)
{
    if (isOwn(id, message))
        emit clicked();
}

void FreedesktopNotificationCenter::onNotificationClosed(uint id, uint, const QDBusMessage &message)
{
    if (isOwn(id, message))
        emit closed();
}

} // namespace vantel::notifier
