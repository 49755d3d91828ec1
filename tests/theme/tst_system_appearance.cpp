// The desktop appearance over a real session bus: a private dbus-daemon and a settings portal played by this same
// program started again with --portal.

#include "kit/theme/system_appearance.h"
#include "kit/widgets/motion.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QTest>

using namespace vantel;

namespace {

constexpr const char *kService = "org.freedesktop.portal.Desktop";
constexpr const char *kPath = "/org/freedesktop/portal/desktop";

// The settings portal: dark appearance, animations off; Flip() switches to light and says so.
class Portal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public slots:
    // Answers the two settings the test relies on: color-scheme as a uint and enable-animations as
    // false, which has to come out as reduced motion.
    QDBusVariant Read(const QString &nameSpace, const QString &key)
    {
        QVariant value;
        if (nameSpace == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme"))
            value = QVariant::fromValue(m_scheme);
        else if (nameSpace == QLatin1String("org.gnome.desktop.interface") && key == QLatin1String("enable-animations"))
            value = QVariant::fromValue(false);
        // The portal's older form: the value wrapped in a second variant.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(value)));
    }
    // The new value is stored before the signal goes out, so a Read made in response to it agrees
    // with it. The signal wraps the value in one variant, where Read uses two, so both forms get
    // exercised.
    void Flip()
    {
        m_scheme = 2;
        emit SettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                            QDBusVariant(QVariant::fromValue(m_scheme)));
    }
signals:
    void SettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value);

private:
    // 1 stands for dark and 2 for light. It is a uint so that it travels as the D-Bus type u.
    uint m_scheme = 1;
};

// The object is registered before the name: whoever sees the name on the bus can already call the
// path. If either step fails the process ends with 1, and the test notices because the name never
// appears.
int runPortal()
{
    Portal portal;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QString::fromLatin1(kPath), &portal, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) ||
        !bus.registerService(QString::fromLatin1(kService)))
        return 1;
    return QCoreApplication::exec();
}

} // namespace

class TestSystemAppearance : public QObject
{
    Q_OBJECT
    QProcess m_daemon;
    QProcess m_portal;

private slots:
    void initTestCase()
    {
        // --nofork keeps the daemon as our direct child, so that kill() reaches it.
        // --print-address=1 writes the bus address to standard output, where it is read below.
        m_daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                        QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted(5000))
            QSKIP("no dbus-daemon on this machine");
        QVERIFY(m_daemon.waitForReadyRead(5000));
        const QByteArray address = m_daemon.readLine().trimmed();
        QVERIFY(!address.isEmpty());
        // Must come before the first sessionBus() call in this process, because Qt connects once
        // and keeps that connection. The portal process inherits the variable and so joins the
        // same bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        m_portal.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--portal")});
        QVERIFY(m_portal.waitForStarted(5000));
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        // waitForStarted only tells that the process runs. The name is polled for, since the tests
        // need a portal that already answers.
        QTRY_VERIFY_WITH_TIMEOUT(
            QDBusConnection::sessionBus().interface()->isServiceRegistered(QString::fromLatin1(kService)), 10000);
    }

    // Each kill is followed by a wait, so that neither QProcess is destroyed while its program is
    // still running.
    void cleanupTestCase()
    {
        m_portal.kill();
        m_portal.waitForFinished();
        m_daemon.kill();
        m_daemon.waitForFinished();
    }

    // The first values come from the portal's Read: scheme 1 gives dark, animations off gives
    // reduced motion, both through the object and through the free function the widgets use.
    void readsAndFollowsThePortal()
    {
        SystemAppearance &appearance = SystemAppearance::instance();
        QVERIFY(appearance.prefersDark());
        QVERIFY(appearance.reduceMotion());
        QVERIFY(reduceMotion());

        QDBusMessage flip = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                                           QStringLiteral("org.freedesktop.portal.Settings"),
                                                           QStringLiteral("Flip"));
        // The reply shows that Flip ran, not that the signal has been handled. That happens
        // through the event loop, so the next check retries.
        QCOMPARE(QDBusConnection::sessionBus().call(flip).type(), QDBusMessage::ReplyMessage);
        QTRY_VERIFY(!appearance.prefersDark());
    }
};

// The --portal argument is looked for before QTest sees the command line, as QTest would reject an
// option it doesn't know. Each branch creates its own application object, so a process only ever
// has one.
int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--portal") == 0) {
            QCoreApplication app(argc, argv);
            return runPortal();
        }
    }
    QCoreApplication app(argc, argv);
    TestSystemAppearance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_system_appearance.moc"
