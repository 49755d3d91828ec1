// The notifier program on a private session bus, against mock notification and NetworkManager services
// (python3-dbusmock): what it sends to the notification server, which clicks it acts on, the Wi-Fi report,
// and its report without any bus.

#include "freedesktop_notifications.h"
#include "networkmanager_wifi.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Each of these two service names doubles as the name of the main interface, so kNotifications is
// passed both as the bus name of a call and as the interface of a signal.
const QString kNotifications = QStringLiteral("org.freedesktop.Notifications");
const QString kNotificationsPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kNetworkManager = QStringLiteral("org.freedesktop.NetworkManager");
const QString kNetworkManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
// The control interface that dbusmock adds to the objects it serves. Tests use it to add devices,
// properties and methods, to emit signals, and to read back the logged calls.
const QString kMock = QStringLiteral("org.freedesktop.DBus.Mock");

// Takes the fixed path when that file exists, and otherwise leaves the lookup of "python3" to
// PATH.
QString python()
{
    // The system's interpreter, which has the dbusmock module (not one of a user's own environments).
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                             : QStringLiteral("python3");
}

// Sends one blocking call and waits up to 5 s for the answer. Nothing is thrown on failure: an
// error or a timeout comes back as a message of type ErrorMessage, so a caller that depends on the
// call has to compare type() with ReplyMessage. The C++ type of each argument sets its D-Bus type,
// which is why callers write uint(...) and uchar(...) instead of plain integers.
QDBusMessage mockCall(const QString &service, const QString &path, const QString &method,
                      const QVariantList &args, const QString &interface = kMock)
{
    QDBusMessage m = QDBusMessage::createMethodCall(service, path, interface, method);
    m.setArguments(args);
    return QDBusConnection::sessionBus().call(m, QDBus::Block, 5000);
}

} // namespace

class TestNotifierDbus : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void notifyArgumentsAndTheClickOfItsOwnServer();
    void plainServerGetsThePlainBodyAndTheRunEnds();
    void networkManagerReport();
    void linkLevelsFromTheWirelessStatistics();
    void servicesThatDoNotAnswerTimeOut();
    void noBusGivesTheMinimalReport();

private:
    void startMock(const QString &name, const QStringList &args);
    // The returned pointer is owned by m_processes and is valid until cleanup(). Starting more
    // processes does not move it, because the vector holds unique_ptrs and only those are moved
    // when it grows.
    QProcess *startNotifier(const QStringList &args, bool withBus = true);
    QList<QVariantList> notifyCalls();
    QList<QVariantList> methodCalls(const QString &service, const QString &path, const QString &method);

    // Root of the temporary application folder, shared by all tests and deleted with the test
    // object. Reports and the fake statistics file are written here too.
    QTemporaryDir m_bundle;
    QString m_notifier;
    QString m_started;
    // Owns the mocks and notifier runs of the current test, so that cleanup() can end them even
    // when the test stopped at a failed check.
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

void TestNotifierDbus::initTestCase()
{
    // A QSKIP in initTestCase() skips the whole test object, so without a bus no test function
    // runs, not even the one that needs no bus.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") ||
        !QDBusConnection::sessionBus().isConnected())
        QSKIP("needs a private session bus (run under dbus-run-session)");
    // An application folder of our own: the notifier in its place, and a stand-in main program that notes its
    // start.
    const QString built =
        qEnvironmentVariable("VANTEL_TEST_BUNDLE") + QStringLiteral("/Resources/notifier/vantel_notifier");
    // The relative layout matters: the notifier goes to Resources/notifier and the main program to
    // bin under the same root, and the click test expects the copied notifier to start that very
    // program.
    QVERIFY(QDir(m_bundle.path()).mkpath(QStringLiteral("Resources/notifier")));
    QVERIFY(QDir(m_bundle.path()).mkpath(QStringLiteral("bin")));
    m_notifier = m_bundle.filePath(QStringLiteral("Resources/notifier/vantel_notifier"));
    QVERIFY2(QFile::copy(built, m_notifier), qPrintable(built));
    m_started = m_bundle.filePath(QStringLiteral("started"));
    const QString program = m_bundle.filePath(QStringLiteral("bin/vantel_antivirus"));
    QFile script(program);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // "$#" is the argument count, so a start without arguments writes "0". The path is built from
    // the script's own location: bin/../started is m_started.
    script.write("#!/bin/sh\necho \"$#\" > \"$(dirname \"$0\")/../started\"\n");
    script.close();
    QVERIFY(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
}

void TestNotifierDbus::init()
{
    // A marker left by an earlier click would make the "was not started" checks of the next test
    // fail.
    QFile::remove(m_started);
}

void TestNotifierDbus::cleanup()
{
    // Runs after each test, passed or failed. Waiting after kill() reaps the child before its
    // QProcess is destroyed.
    for (auto &p : m_processes) {
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(3000);
        }
    }
    m_processes.clear();
    // The next mock claims the same names.
    auto *bus = QDBusConnection::sessionBus().interface();
    // The bus drops a name once it notices that the owner's connection is gone, which can be
    // slightly after the process has ended, so this polls instead of checking once.
    QTRY_VERIFY(!bus->isServiceRegistered(kNotifications) && !bus->isServiceRegistered(kNetworkManager));
}

// Returns only when the mock owns its name, so callers can talk to it at once. The checks return
// from this function alone: after a failure here the test is marked as failed, but the calling
// test function goes on to its next line.
void TestNotifierDbus::startMock(const QString &name, const QStringList &args)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A mock started with "--system" connects to the system bus. This points it to the private
    // bus, so the machine's real system bus is not touched.
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(python(), QStringList{QStringLiteral("-m"), QStringLiteral("dbusmock")} + args);
    QVERIFY(process->waitForStarted());
    // Stored before the wait for the name, so that cleanup() also ends a mock that started but
    // never claimed it.
    m_processes.push_back(std::move(process));
    // waitForStarted() only tells that the interpreter is running. It still has to load the module
    // and claim the name, and a notifier started before that would find no service.
    QTRY_VERIFY_WITH_TIMEOUT(QDBusConnection::sessionBus().interface()->isServiceRegistered(name), 10000);
}

QProcess *TestNotifierDbus::startNotifier(const QStringList &args, bool withBus)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // An address whose socket is never created in the temporary folder, so connecting to it fails.
    // Both bus variables get it, which keeps the notifier from falling back to a real bus of the
    // machine.
    const QString none = QStringLiteral("unix:path=") + m_bundle.filePath(QStringLiteral("no-bus"));
    const QString session = withBus ? qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS") : none;
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), session);
    // The "system" bus of these tests is the private session bus, where the NetworkManager mock lives.
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), session);
    process->setProcessEnvironment(env);
    process->start(m_notifier, args);
    process->waitForStarted();
    m_processes.push_back(std::move(process));
    return m_processes.back().get();
}

QList<QVariantList> TestNotifierDbus::notifyCalls()
{
    return methodCalls(kNotifications, kNotificationsPath, QStringLiteral("Notify"));
}

// Returns the arguments of each logged call to the given method, in the order of the log. An error
// reply gives an empty list, just like "no calls yet", which lets a test poll the result until the
// expected count is reached.
QList<QVariantList> TestNotifierDbus::methodCalls(const QString &service, const QString &path,
                                                  const QString &method)
{
    QList<QVariantList> calls;
    const QDBusMessage reply = mockCall(service, path, QStringLiteral("GetMethodCalls"), {method});
    if (reply.type() != QDBusMessage::ReplyMessage)
        return calls;
    // The const is needed: on a non-const QDBusArgument, beginStructure() would pick the overload
    // that writes a structure instead of the one that reads it.
    const QDBusArgument arg = reply.arguments().value(0).value<QDBusArgument>();
    arg.beginArray();
    // The reply is an array of structures, each with a time stamp and an array of variants. The
    // stamp is not used, but it has to be read to move on to the arguments.
    while (!arg.atEnd()) {
        qulonglong stamp = 0;
        QVariantList args;
        arg.beginStructure();
        arg >> stamp;
        arg.beginArray();
        while (!arg.atEnd()) {
            QDBusVariant v;
            arg >> v;
            // Unwraps one level only. Simple values and string lists become plain QVariants, while
            // a map such as the hints stays a QDBusArgument and needs demarshalMap().
            args.append(v.variant());
        }
        arg.endArray();
        arg.endStructure();
        calls.append(args);
    }
    arg.endArray();
    return calls;
}

namespace {

// Accepts both forms a map can arrive in: still marshalled as a QDBusArgument, or already a
// QVariantMap. Anything else that cannot be converted gives an empty map.
QVariantMap demarshalMap(const QVariant &v)
{
    QVariantMap map;
    if (v.canConvert<QDBusArgument>())
        v.value<QDBusArgument>() >> map;
    else
        map = v.toMap();
    return map;
}

} // namespace

void TestNotifierDbus::notifyArgumentsAndTheClickOfItsOwnServer()
{
    // The capabilities decide what is expected below: "body-markup" means the message must be
    // escaped, and "actions" means the notification gets a click action and the run waits for it.
    startMock(kNotifications,
              {QStringLiteral("--template"), QStringLiteral("notification_daemon"), QStringLiteral("-p"),
               QStringLiteral(R"({"capabilities": "body body-markup actions"})")});
    QProcess *run =
        startNotifier({"--title", "Threat <found>", "--message", "a <b>&</b> \"c\"", "--kind", "threat"});
    // The run does not end by itself here, so the log is polled until the call shows up.
    QTRY_COMPARE_WITH_TIMEOUT(notifyCalls().size(), 1, 10000);
    const QVariantList args = notifyCalls().first();
    QCOMPARE(args.size(), 8);
    QCOMPARE(args.at(0).toString(), "Vantel Antivirus");
    QCOMPARE(args.at(1).toUInt(), 0u);
    QCOMPARE(args.at(3).toString(), "Threat <found>");
    // Only the body is escaped, the title above is passed as it was given. The "<b>" of the
    // message becomes "&lt;b&gt;", so the server shows the characters instead of bold text.
    QCOMPARE(args.at(4).toString(), "a &lt;b&gt;&amp;&lt;/b&gt; &quot;c&quot;");
    // Actions come in pairs of key and label. "default" is the key that the click signals below
    // carry.
    QCOMPARE(args.at(5).toStringList(), (QStringList{"default", "Open"}));
    const QVariantMap hints = demarshalMap(args.at(6));
    QCOMPARE(hints.value("urgency").toInt(), 2);
    QCOMPARE(hints.value("sound-name").toString(), "message-new-instant");
    QVERIFY(!hints.contains("suppress-sound"));
    // In the notification protocol, -1 leaves the time on screen to the server.
    QCOMPARE(args.at(7).toInt(), -1);

    // The server answers clicks: the run stays. A look-alike signal from another connection is ignored.
    QDBusMessage fake =
        QDBusMessage::createSignal(kNotificationsPath, kNotifications, QStringLiteral("ActionInvoked"));
    // Path, interface, member and id 1 all match the real notification. The only difference is the
    // sender: this signal comes from the test's own connection, not from the one that owns the
    // service name.
    fake << uint(1) << QStringLiteral("default");
    QVERIFY(QDBusConnection::sessionBus().send(fake));
    QDBusMessage fakeClose =
        QDBusMessage::createSignal(kNotificationsPath, kNotifications, QStringLiteral("NotificationClosed"));
    fakeClose << uint(1) << uint(2);
    QVERIFY(QDBusConnection::sessionBus().send(fakeClose));
    // waitForFinished() returning false is the wanted result: the run is still alive after 800 ms,
    // so it took neither the false click nor the false close as its own.
    QVERIFY(!run->waitForFinished(800));
    QVERIFY(!QFile::exists(m_started));

    // A click on another notification of the same server is not ours either.
    QCOMPARE(mockCall(kNotifications, kNotificationsPath, QStringLiteral("EmitSignal"),
                      {kNotifications, QStringLiteral("ActionInvoked"), QStringLiteral("us"),
                       QVariantList{uint(7), QStringLiteral("default")}})
                 .type(),
             QDBusMessage::ReplyMessage);
    QVERIFY(!run->waitForFinished(300));
    QVERIFY(!QFile::exists(m_started));

    // The server's own click opens the main program, without arguments, and ends the run.
    QCOMPARE(mockCall(kNotifications, kNotificationsPath, QStringLiteral("EmitSignal"),
                      {kNotifications, QStringLiteral("ActionInvoked"), QStringLiteral("us"),
                       QVariantList{uint(1), QStringLiteral("default")}})
                 .type(),
             QDBusMessage::ReplyMessage);
    QVERIFY(run->waitForFinished(5000));
    QCOMPARE(run->exitStatus(), QProcess::NormalExit);
    QCOMPARE(run->exitCode(), 0);
    QCOMPARE(run->readAllStandardOutput(), QByteArray());
    // The main program is a separate process that may still be starting when the notifier has
    // ended, so the marker is awaited.
    QTRY_VERIFY(QFile::exists(m_started));
    QFile started(m_started);
    QVERIFY(started.open(QIODevice::ReadOnly));
    QCOMPARE(started.readAll().trimmed(), QByteArray("0"));
}

void TestNotifierDbus::plainServerGetsThePlainBodyAndTheRunEnds()
{
    // With "body" alone the server neither reads markup nor offers actions. The message must then
    // arrive unescaped with an empty action list, and the run has no click to wait for, so it ends
    // by itself.
    startMock(kNotifications, {QStringLiteral("--template"), QStringLiteral("notification_daemon"),
                               QStringLiteral("-p"), QStringLiteral(R"({"capabilities": "body"})")});
    QProcess *run =
        startNotifier({"--title", "Scan finished", "--message", "a <b>&</b>", "--kind", "Threat"});
    QVERIFY(run->waitForFinished(10000));
    QCOMPARE(run->exitCode(), 0);
    QCOMPARE(run->readAllStandardOutput(), QByteArray());
    const QList<QVariantList> calls = notifyCalls();
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.first().at(4).toString(), "a <b>&</b>");
    QCOMPARE(calls.first().at(5).toStringList(), QStringList());
    const QVariantMap hints = demarshalMap(calls.first().at(6));
    // The kind is given as "Threat" with a capital, and it does not count as "threat": urgency is
    // 1 instead of 2, and the sound is suppressed instead of named.
    QCOMPARE(hints.value("urgency").toInt(), 1);
    QCOMPARE(hints.value("suppress-sound").toBool(), true);
    QVERIFY(!hints.contains("sound-name"));
    QVERIFY(!QFile::exists(m_started));

    // The permission run sees the server.
    QProcess *permission = startNotifier({"--ask-notifications"});
    QVERIFY(permission->waitForFinished(10000));
    const QJsonObject report = QJsonDocument::fromJson(permission->readAllStandardOutput()).object();
    QCOMPARE(report.value("notifications").toString(), "allowed");
}

void TestNotifierDbus::networkManagerReport()
{
    startMock(kNetworkManager,
              {QStringLiteral("--system"), QStringLiteral("--template"), QStringLiteral("networkmanager")});
    const QDBusMessage device =
        mockCall(kNetworkManager, kNetworkManagerPath, QStringLiteral("AddWiFiDevice"),
                 {QStringLiteral("mock_wifi"), QStringLiteral("vtmock0"), uint(100)});
    QCOMPARE(device.type(), QDBusMessage::ReplyMessage);
    const QString dev = device.arguments().value(0).toString();
    // Fields after the device path: object name, ssid, hardware address, mode, frequency in MHz,
    // maximum rate, signal strength in percent, security flags. The last entry has no name,
    // address or frequency, to show how gaps are reported.
    const QList<QVariantList> points = {
        {dev, QStringLiteral("ap_home"), QStringLiteral("home"), QStringLiteral("11:22:33:44:55:66"), uint(2),
         uint(5180), uint(54000), uchar(82), uint(0x100)},
        {dev, QStringLiteral("ap_cafe"), QStringLiteral("Café"), QStringLiteral("aa:bb:cc:dd:ee:ff"), uint(2),
         uint(2437), uint(54000), uchar(50), uint(0)},
        {dev, QStringLiteral("ap_odd"), QString(), QString(), uint(2), uint(0), uint(0), uchar(30),
         uint(0x100)},
    };
    QString home;
    for (const QVariantList &p : points) {
        const QDBusMessage added =
            mockCall(kNetworkManager, kNetworkManagerPath, QStringLiteral("AddAccessPoint"), p);
        QCOMPARE(added.type(), QDBusMessage::ReplyMessage);
        // Keeps the object path of the first point, "home", which becomes the active access point
        // further down.
        if (home.isEmpty())
            home = added.arguments().value(0).toString();
    }

    // Not joined: no current link, the networks in range in NetworkManager's order.
    QProcess *notJoined = startNotifier({"--scan"});
    QVERIFY(notJoined->waitForFinished(10000));
    const QByteArray first = notJoined->readAllStandardOutput();
    QVERIFY(first.endsWith('}'));
    QJsonObject report = QJsonDocument::fromJson(first).object();
    QCOMPARE(report.value("ssid").toString(), "");
    QCOMPARE(report.value("scan").toObject().value("current").toObject(), QJsonObject());
    const QJsonArray networks = report.value("scan").toObject().value("networks").toArray();
    QCOMPARE(networks.size(), 3);
    // The expected values follow from the mock's figures. Strength 82 gives 82 - 120 = -38 dBm,
    // and 5180 MHz gives channel (5180 - 5000) / 5 = 36. Flags of 0x100 mean that the network is
    // not open.
    QCOMPARE(networks.at(0).toObject(), QJsonObject({{"ssid", "home"},
                                                     {"bssid", "11:22:33:44:55:66"},
                                                     {"rssi", -38},
                                                     {"channel", 36},
                                                     {"band", "5 GHz"},
                                                     {"width", 20},
                                                     {"open", false}}));
    // Strength 50 gives 50 - 120 = -70, and 2437 MHz gives (2437 - 2407) / 5 = 6. Flags of 0 make
    // the network open. The accented name checks that the text survives D-Bus and JSON as UTF-8.
    QCOMPARE(networks.at(1).toObject(), QJsonObject({{"ssid", "Café"},
                                                     {"bssid", "aa:bb:cc:dd:ee:ff"},
                                                     {"rssi", -70},
                                                     {"channel", 6},
                                                     {"band", "2.4 GHz"},
                                                     {"width", 20},
                                                     {"open", true}}));
    // A point without usable data stays in the list, with empty strings and zeros. Only the
    // signal, 30 - 120 = -90, is known.
    QCOMPARE(networks.at(2).toObject(), QJsonObject({{"ssid", ""},
                                                     {"bssid", ""},
                                                     {"rssi", -90},
                                                     {"channel", 0},
                                                     {"band", ""},
                                                     {"width", 0},
                                                     {"open", false}}));

    // Joined to "home".
    QCOMPARE(mockCall(kNetworkManager, dev, QStringLiteral("AddProperty"),
                      {QStringLiteral("org.freedesktop.NetworkManager.Device.Wireless"),
                       QStringLiteral("ActiveAccessPoint"),
                       QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusObjectPath(home))))})
                 .type(),
             QDBusMessage::ReplyMessage);
    QProcess *joined = startNotifier({"--wifi", "--scan", "--out", m_bundle.filePath("report.json")});
    QVERIFY(joined->waitForFinished(10000));
    const QByteArray printed = joined->readAllStandardOutput();
    report = QJsonDocument::fromJson(printed).object();
    QCOMPARE(report.value("ssid").toString(), "home");
    QCOMPARE(report.value("location").toString(), "allowed");
    QCOMPARE(report.value("services_on").toBool(), true);
    QCOMPARE(report.value("notifications").toString(), "not_asked"); // no notification server on this bus
    // No noise is measured for this mock interface, so -95 is the figure expected in its place.
    // The next test supplies a statistics file and gets the measured value instead.
    QCOMPARE(report.value("scan").toObject().value("current").toObject(),
             QJsonObject({{"ssid", "home"},
                          {"bssid", "11:22:33:44:55:66"},
                          {"rssi", -38},
                          {"noise", -95},
                          {"tx_mbps", 5.4},
                          {"channel", 36},
                          {"band", "5 GHz"},
                          {"width", 20},
                          {"radio", ""}}));
    QFile out(m_bundle.filePath("report.json"));
    QVERIFY(out.open(QIODevice::ReadOnly));
    // The file must hold byte for byte what was printed, since "--out" adds a copy and does not
    // replace the output.
    QCOMPARE(out.readAll(), printed);

    // Without "--scan" the report has no scan section.
    QProcess *plain = startNotifier({"--wifi"});
    QVERIFY(plain->waitForFinished(10000));
    report = QJsonDocument::fromJson(plain->readAllStandardOutput()).object();
    QCOMPARE(report.value("ssid").toString(), "home");
    QVERIFY(!report.contains("scan"));
}

void TestNotifierDbus::linkLevelsFromTheWirelessStatistics()
{
    startMock(kNetworkManager,
              {QStringLiteral("--system"), QStringLiteral("--template"), QStringLiteral("networkmanager")});
    const QString dev = mockCall(kNetworkManager, kNetworkManagerPath, QStringLiteral("AddWiFiDevice"),
                                 {QStringLiteral("mock_wifi"), QStringLiteral("vtmock0"), uint(100)})
                            .arguments()
                            .value(0)
                            .toString();
    // Strength 70 alone would give 70 - 120 = -50 dBm. The statistics file below says -48, so the
    // check on rssi can tell which source was used.
    const QString ap =
        mockCall(kNetworkManager, kNetworkManagerPath, QStringLiteral("AddAccessPoint"),
                 {dev, QStringLiteral("ap_six"), QStringLiteral("six"), QStringLiteral("02:00:00:00:00:06"),
                  uint(2), uint(5975), uint(1200000), uchar(70), uint(0x100)})
            .arguments()
            .value(0)
            .toString();
    QVERIFY(!ap.isEmpty());
    mockCall(kNetworkManager, dev, QStringLiteral("AddProperty"),
             {QStringLiteral("org.freedesktop.NetworkManager.Device.Wireless"),
              QStringLiteral("ActiveAccessPoint"),
              QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusObjectPath(ap))))});
    QFile proc(m_bundle.filePath(QStringLiteral("wireless")));
    QVERIFY(proc.open(QIODevice::WriteOnly));
    // Laid out like the kernel's wireless statistics: two header lines, then one row per
    // interface. The row has to start with the mock device's name, and its level and noise carry a
    // trailing dot that the reader must cope with.
    proc.write("Inter-| sta-|   Quality        |   Discarded packets               | Missed | WE\n"
               " face | tus | link level noise |  nwid  crypt   frag  retry   misc | beacon | 22\n"
               "vtmock0: 0000   60.  -48.  -91.        0      0      0      0      0        0\n");
    proc.close();
    // Runs in this process and not through the notifier program, because here the bus, the time
    // limits and the statistics file can be passed in.
    vantel::notifier::NetworkManagerWifi wifi(QDBusConnection::sessionBus(), 2000, 6000, proc.fileName());
    const auto snap = wifi.snapshot(false);
    QVERIFY(snap.hasInterface);
    QCOMPARE(snap.ssid, "six");
    QVERIFY(snap.link);
    QCOMPARE(snap.link->rssi, -48);
    QCOMPARE(snap.link->noise, -91);
    // 5975 MHz lies in the 6 GHz band, whose channels count from 5950: (5975 - 5950) / 5 = 5.
    // Channel numbers repeat between bands, so the band is checked as well.
    QCOMPARE(snap.link->channel, 5);
    QCOMPARE(snap.link->band, vantel::notifier::ChannelBand::Band6GHz);
    QCOMPARE(snap.link->phyMode, 6);
    // snapshot(false) leaves the list unset, which is different from a list that is set but empty.
    QVERIFY(!snap.networks);

    // With the networks: a fresh scan is asked for, and its end awaited where NetworkManager tells it.
    const QString wireless = QStringLiteral("org.freedesktop.NetworkManager.Device.Wireless");
    QCOMPARE(
        mockCall(kNetworkManager, dev, QStringLiteral("AddProperty"),
                 {wireless, QStringLiteral("LastScan"), QVariant::fromValue(QDBusVariant(qlonglong(1000)))})
            .type(),
        QDBusMessage::ReplyMessage);
    // The mocked RequestScan moves LastScan from 1000 to 2000 at once. That change is the sign
    // that the scan has ended.
    QCOMPARE(mockCall(kNetworkManager, dev, QStringLiteral("AddMethod"),
                      {wireless, QStringLiteral("RequestScan"), QStringLiteral("a{sv}"), QString(),
                       QStringLiteral("self.Set('%1', 'LastScan', dbus.Int64(2000))").arg(wireless)})
                 .type(),
             QDBusMessage::ReplyMessage);
    // The limits are set far above the 15 s checked below, so a snapshot that missed the change of
    // LastScan and waited out its time would fail the test.
    vantel::notifier::NetworkManagerWifi scanning(QDBusConnection::sessionBus(), 2000, 60000, proc.fileName(),
                                                  30000);
    QElapsedTimer clock;
    clock.start();
    const auto scanned = scanning.snapshot(true);
    QVERIFY(clock.elapsed() < 15000); // ended by the scan's end, not by the longest wait
    QVERIFY(scanned.networks);
    QCOMPARE(scanned.networks->size(), 1);
    QCOMPARE(scanned.networks->first().ssid, "six");
    QCOMPARE(methodCalls(kNetworkManager, dev, QStringLiteral("RequestScan")).size(), 1);
}

void TestNotifierDbus::servicesThatDoNotAnswerTimeOut()
{
    // Services that take the names and then never answer in time.
    startMock(kNetworkManager, {kNetworkManager, kNetworkManagerPath, kNetworkManager});
    startMock(kNotifications, {kNotifications, kNotificationsPath, kNotifications});
    for (const auto &[service, path, method, out] :
         {std::tuple{kNetworkManager, kNetworkManagerPath, QStringLiteral("GetDevices"),
                     QStringLiteral("ao")},
          std::tuple{kNotifications, kNotificationsPath, QStringLiteral("GetCapabilities"),
                     QStringLiteral("as")}}) {
        // The method body sleeps for 30 s before it returns an empty list, so the name is owned
        // and the call is accepted, but no reply comes within the 200 ms limits used below.
        QCOMPARE(mockCall(service, path, QStringLiteral("AddMethod"),
                          {service, method, QString(), out,
                           QStringLiteral("import time; time.sleep(30); ret = []")})
                     .type(),
                 QDBusMessage::ReplyMessage);
    }
    QElapsedTimer clock;
    clock.start();
    vantel::notifier::NetworkManagerWifi wifi(QDBusConnection::sessionBus(), 200, 400);
    // A service that does not answer in time is reported as if there were no wireless interface.
    QVERIFY(!wifi.snapshot(true).hasInterface);

    vantel::notifier::FreedesktopNotificationCenter center(QDBusConnection::sessionBus(), 200);
    std::optional<vantel::notifier::NotificationPermission> permission;
    center.currentPermission([&](vantel::notifier::NotificationPermission p) { permission = p; });
    // The answer arrives through a callback, so the event loop has to run. QTRY does that while it
    // polls.
    QTRY_VERIFY_WITH_TIMEOUT(permission.has_value(), 10000);
    QCOMPARE(*permission, vantel::notifier::NotificationPermission::NotDetermined);
    // 15 s is half of the mocks' 30 s sleep, so passing proves that the limits ended the waits,
    // with room for a slow machine.
    QVERIFY(clock.elapsed() < 15000); // both gave up long before the services would have answered
}

void TestNotifierDbus::noBusGivesTheMinimalReport()
{
    // The parent folder does not exist, so the file cannot be written. The report must still be
    // printed and the exit code stay 0.
    const QString missing = m_bundle.filePath(QStringLiteral("missing/report.json"));
    QProcess *scan = startNotifier({"--scan", "--out", missing}, false);
    QVERIFY(scan->waitForFinished(10000));
    QCOMPARE(scan->exitCode(), 0);
    QCOMPARE(
        scan->readAllStandardOutput(),
        QByteArray(
            R"({"location":"allowed","notifications":"not_asked","scan":{},"services_on":true,"ssid":""})"));
    QVERIFY(!QFile::exists(missing));

    QProcess *permission = startNotifier({"--ask-notifications"}, false);
    QVERIFY(permission->waitForFinished(10000));
    QCOMPARE(
        permission->readAllStandardOutput(),
        QByteArray(R"({"location":"allowed","notifications":"not_asked","services_on":true,"ssid":""})"));

    // A post with nobody to show it ends quietly.
    QProcess *post = startNotifier({"--title", "t", "--message", "m"}, false);
    QVERIFY(post->waitForFinished(10000));
    QCOMPARE(post->exitCode(), 0);
    QCOMPARE(post->readAllStandardOutput(), QByteArray());
    QVERIFY(!QFile::exists(m_started));
}

// The guiless variant creates a QCoreApplication, so the test needs no display but still has the
// event loop that QtDBus and the QTRY macros rely on.
QTEST_GUILESS_MAIN(TestNotifierDbus)
#include "tst_notifier_dbus.moc"
