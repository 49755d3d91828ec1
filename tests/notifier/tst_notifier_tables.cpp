// The notifier's command line, the tables of its report and notifications, and the writing of the report.

#include "main_program.h"
#include "mappings.h"
#include "notifier.h"
#include "options.h"
#include "report.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

using namespace vantel::notifier;

// Both enums are used as columns of data tables. Qt Test keeps table values as QVariant, which
// needs the types to be known to the meta-type system.
Q_DECLARE_METATYPE(vantel::notifier::Mode)
Q_DECLARE_METATYPE(vantel::notifier::ChannelBand)

class TestNotifierTables : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs the two slots by name: options_data() fills the table, then options() runs
    // once per row. Renaming one without the other breaks the pair.
    void options_data();
    void options();
    void valueAfterOption();
    void kinds_data();
    void kinds();
    void bandsWidthsRadios();
    void permissions();
    void channels_data();
    void channels();
    void wirelessStatistics();
    void scanSectionShapes();
    void reportIsCompactAndWrittenToBothPlaces();
    void reportIntoMissingFolderStillPrints();
    void mainProgramLiesTwoFoldersUp();
    void defaultTimings();
};

// Values are streamed in the order in which the columns are added, so a new column needs a value
// at the same place in every row. Each argument list begins with the program's name, as
// parseOptions() receives it.
void TestNotifierTables::options_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<bool>("scanning");
    QTest::addColumn<bool>("asking");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("kind");

    const QString n = QStringLiteral("notifier");
    // The defaults: empty texts and the kind "info". Rows for modes other than a post expect them
    // again.
    QTest::newRow("nothing") << QStringList{n} << Mode::Bare << false << false << ""
                             << ""
                             << "info";
    // Options of an outranked mode are not read: scanning stays false and the texts stay empty
    // although all of them were given.
    QTest::newRow("permission wins over all")
        << QStringList{n, "--scan", "--wifi", "--title", "t", "--message", "m", "--ask-notifications"}
        << Mode::Permission << false << false << ""
        << ""
        << "info";
    // A report outranks a post, and the title and message are dropped.
    QTest::newRow("wifi over post") << QStringList{n, "--title", "t", "--message", "m", "--wifi"}
                                    << Mode::Report << false << false << ""
                                    << ""
                                    << "info";
    // --scan selects the report mode by itself, without --wifi.
    QTest::newRow("scan alone") << QStringList{n, "--scan"} << Mode::Report << true << false << ""
                                << ""
                                << "info";
    QTest::newRow("ask location") << QStringList{n, "--ask-location"} << Mode::Report << false << true << ""
                                  << ""
                                  << "info";
    // The order of the options does not matter, since each value is looked up by its option's
    // name.
    QTest::newRow("post") << QStringList{n, "--message", "m", "--kind", "threat", "--title", "t"}
                          << Mode::Post << false << false << "t"
                          << "m"
                          << "threat";
    // A post needs both texts. With one of them missing the mode is bare, and the title that was
    // given is not kept.
    QTest::newRow("title without message")
        << QStringList{n, "--title", "t"} << Mode::Bare << false << false << ""
        << ""
        << "info";
    QTest::newRow("message as last argument")
        << QStringList{n, "--title", "t", "--message"} << Mode::Bare << false << false << ""
        << ""
        << "info";
    // The argument after an option is its value, even if it looks like an option. The title is
    // therefore "--message", and the same argument is then found again as an option, with "body"
    // as its value.
    QTest::newRow("title takes the option after it")
        << QStringList{n, "--title", "--message", "body"} << Mode::Post << false << false << "--message"
        << "body"
        << "info";
    // What counts is that a value is present, not that it has text, so two empty strings still
    // make a post.
    QTest::newRow("empty values count")
        << QStringList{n, "--title", "", "--message", ""} << Mode::Post << false << false << ""
        << ""
        << "info";
    QTest::newRow("first occurrence holds")
        << QStringList{n, "--title", "a", "--title", "b", "--message", "m"} << Mode::Post << false << false
        << "a"
        << "m"
        << "info";
    QTest::newRow("options are case-sensitive")
        << QStringList{n, "--WIFI", "--Scan"} << Mode::Bare << false << false << ""
        << ""
        << "info";
    // An option without a value behind it acts as if it were absent: the kind falls back to "info"
    // and the post still goes ahead.
    QTest::newRow("kind as last argument")
        << QStringList{n, "--title", "t", "--message", "m", "--kind"} << Mode::Post << false << false << "t"
        << "m"
        << "info";
}

void TestNotifierTables::options()
{
    // QFETCH and QTEST find columns by name at run time, so a misspelt name shows up when the test
    // runs and not when it is compiled.
    QFETCH(QStringList, args);
    const Options o = parseOptions(args);
    QTEST(o.mode, "mode");
    QTEST(o.scanning, "scanning");
    QTEST(o.asking, "asking");
    QTEST(o.title, "title");
    QTEST(o.message, "message");
    QTEST(o.kind, "kind");
}

void TestNotifierTables::valueAfterOption()
{
    const QString n = QStringLiteral("notifier");
    QCOMPARE(valueAfter("--out", {n, "--out", "/tmp/r.json"}), std::optional<QString>("/tmp/r.json"));
    // As the last argument the option has no value, which gives the same result as a missing
    // option.
    QCOMPARE(valueAfter("--out", {n, "--wifi", "--out"}), std::nullopt);
    QCOMPARE(valueAfter("--out", {n}), std::nullopt);
    // The list is searched from the program's own path on.
    QCOMPARE(valueAfter("--out", {"--out", "x"}), std::optional<QString>("x"));
    QCOMPARE(parseOptions({n, "--wifi", "--out"}).out, std::nullopt);
    // The output path is kept in post mode too, not only for a report.
    QCOMPARE(parseOptions({n, "--title", "t", "--message", "m", "--out", "f"}).out,
             std::optional<QString>("f"));
}

void TestNotifierTables::kinds_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("sound");
    QTest::addColumn<bool>("timeSensitive");
    // The kind decides two flags: "warning" turns on the sound, and "threat" adds time sensitivity
    // to it.
    QTest::newRow("info") << "info" << false << false;
    QTest::newRow("warning") << "warning" << true << false;
    QTest::newRow("threat") << "threat" << true << true;
    // Kinds are matched exactly. Another case, an unknown word or an empty string gets the quiet
    // style of "info", never a louder one.
    QTest::newRow("Threat") << "Threat" << false << false;
    QTest::newRow("WARNING") << "WARNING" << false << false;
    QTest::newRow("other") << "danger" << false << false;
    QTest::newRow("empty") << "" << false << false;
}

void TestNotifierTables::kinds()
{
    QFETCH(QString, kind);
    const NotificationStyle s = styleForKind(kind);
    QTEST(s.sound, "sound");
    QTEST(s.timeSensitive, "timeSensitive");
}

void TestNotifierTables::bandsWidthsRadios()
{
    QCOMPARE(bandText(ChannelBand::Band2GHz), "2.4 GHz");
    QCOMPARE(bandText(ChannelBand::Band5GHz), "5 GHz");
    QCOMPARE(bandText(ChannelBand::Band6GHz), "6 GHz");
    QCOMPARE(bandText(ChannelBand::Unknown), "");
    // The pairs are input and result. The four listed widths pass unchanged, and values below,
    // above or under zero become 0.
    const QList<std::pair<int, int>> widths = {{20, 20}, {40, 40}, {80, 80}, {160, 160},
                                               {0, 0},   {10, 0},  {320, 0}, {-1, 0}};
    for (const auto &[in, out] : widths)
        QCOMPARE(widthValue(in), out);
    // The index is the mode number, so the order matters: 4 is "802.11n". Places 0, 8 and 9 are
    // empty, which covers both ends of the known range, and -1 is checked after the loop.
    const QStringList radios = {"",         "802.11a",  "802.11b",  "802.11g", "802.11n",
                                "802.11ac", "802.11ax", "802.11be", "",        ""};
    for (int mode = 0; mode < radios.size(); ++mode)
        QCOMPARE(radioText(mode), radios.at(mode));
    QCOMPARE(radioText(-1), "");
}

void TestNotifierTables::permissions()
{
    // No status at all reads the same as an undecided one.
    QCOMPARE(locationText(std::nullopt), "not_asked");
    QCOMPARE(locationText(LocationStatus::NotDetermined), "not_asked");
    QCOMPARE(locationText(LocationStatus::Restricted), "restricted");
    QCOMPARE(locationText(LocationStatus::Denied), "denied");
    QCOMPARE(locationText(LocationStatus::AuthorizedAlways), "allowed");
    QCOMPARE(locationText(LocationStatus::AuthorizedWhenInUse), "allowed");
    QCOMPARE(notificationText(NotificationPermission::Authorized), "allowed");
    // Provisional and ephemeral permissions count as allowed.
    QCOMPARE(notificationText(NotificationPermission::Provisional), "allowed");
    QCOMPARE(notificationText(NotificationPermission::Ephemeral), "allowed");
    QCOMPARE(notificationText(NotificationPermission::Denied), "denied");
    QCOMPARE(notificationText(NotificationPermission::NotDetermined), "not_asked");
    // An unrecognised permission is reported as not asked, not as denied.
    QCOMPARE(notificationText(NotificationPermission::Other), "not_asked");
}

void TestNotifierTables::channels_data()
{
    // The same number can occur in two bands: 2412 and 5955 MHz are both channel 1. The band is
    // therefore a column of its own.
    QTest::addColumn<int>("mhz");
    QTest::addColumn<int>("number"); // 0: no channel
    QTest::addColumn<ChannelBand>("band");
    QTest::newRow("1") << 2412 << 1 << ChannelBand::Band2GHz;
    QTest::newRow("13") << 2472 << 13 << ChannelBand::Band2GHz;
    // Outside the 5 MHz steps of its band: channel 13 is at 2472, and one step further would be
    // 2477, not 2484.
    QTest::newRow("14") << 2484 << 14 << ChannelBand::Band2GHz;
    QTest::newRow("36") << 5180 << 36 << ChannelBand::Band5GHz;
    QTest::newRow("165") << 5825 << 165 << ChannelBand::Band5GHz;
    QTest::newRow("6 GHz 1") << 5955 << 1 << ChannelBand::Band6GHz;
    // Another exception. The regular 6 GHz channels count from 5950 in steps of 5, so 5955 is 1
    // and 7115 is 233, while 5935 lies below that start and is still channel 2.
    QTest::newRow("6 GHz 2") << 5935 << 2 << ChannelBand::Band6GHz;
    QTest::newRow("6 GHz 233") << 7115 << 233 << ChannelBand::Band6GHz;
    QTest::newRow("none") << 0 << 0 << ChannelBand::Unknown;
    QTest::newRow("between bands") << 3600 << 0 << ChannelBand::Unknown;
}

void TestNotifierTables::channels()
{
    QFETCH(int, mhz);
    QFETCH(int, number);
    QFETCH(ChannelBand, band);
    const auto c = channelForFrequency(mhz);
    // Rows without a channel expect an empty result and stop here, so their band column is not
    // compared.
    if (number == 0) {
        QVERIFY(!c);
        return;
    }
    // QVERIFY leaves the function when it fails, so the lines below never read an empty optional.
    QVERIFY(c);
    QCOMPARE(c->number, number);
    QCOMPARE(c->band, band);
}

void TestNotifierTables::wirelessStatistics()
{
    // Two header lines come first, then one line per interface. The name may be indented and ends
    // with a colon. After the status come link, level and noise, which may carry a trailing dot
    // that has to be dropped.
    const QString text =
        QStringLiteral("Inter-| sta-|   Quality        |   Discarded packets               | Missed | WE\n"
                       " face | tus | link level noise |  nwid  crypt   frag  retry   misc | beacon | 22\n"
                       "wlp2s0: 0000   54.  -56.  -92.       0      0      0      0    153        0\n"
                       " wlan1: 0000   40.  200.  -256       0      0      0      0      0        0\n");
    const WirelessLevels a = parseProcWireless(text, "wlp2s0");
    QCOMPARE(a.level, std::optional<int>(-56));
    QCOMPARE(a.noise, std::optional<int>(-92));
    // A positive level is an unsigned byte that wrapped around, so 256 is subtracted: 200 - 256 =
    // -56.
    const WirelessLevels b = parseProcWireless(text, "wlan1");
    QCOMPARE(b.level, std::optional<int>(-56)); // an old driver's unsigned byte
    QCOMPARE(b.noise, std::nullopt);            // -256: not measured
    QCOMPARE(parseProcWireless(text, "wlan9").level, std::nullopt);
    // An empty name must match no line, just like a name that is not in the table.
    QCOMPARE(parseProcWireless(text, "").level, std::nullopt);
    // The expected values fit strength minus 120, with strength capped at 100: 30 gives -90, and
    // 250 is treated as 100 and gives -20.
    QCOMPARE(dbmFromStrength(100), -20);
    QCOMPARE(dbmFromStrength(30), -90);
    QCOMPARE(dbmFromStrength(250), -20);
}

void TestNotifierTables::scanSectionShapes()
{
    // Without an interface the section is an empty object, with neither "current" nor "networks"
    // in it.
    QCOMPARE(scanSection(WifiSnapshot{}), QJsonObject());

    WifiSnapshot notJoined;
    notJoined.hasInterface = true;
    WifiNetwork noChannel;
    noChannel.ssid = "far";
    noChannel.bssid = "aa:bb:cc:dd:ee:ff";
    noChannel.rssi = -80;
    noChannel.band = ChannelBand::Band5GHz; // not told without a channel
    // A valid width by itself, but it is dropped along with the band because the network has no
    // channel: both depend on knowing one.
    noChannel.widthMHz = 40;
    WifiNetwork open;
    open.channel = 6;
    open.band = ChannelBand::Band2GHz;
    // Not one of the four known widths, so it is reported as 0 although the channel is known. The
    // band is still told.
    open.widthMHz = 30;
    open.open = true;
    notJoined.networks = QList<WifiNetwork>{noChannel, open};
    const QJsonObject s = scanSection(notJoined);
    // There is an interface but no link, so "current" is an empty object while the networks are
    // listed.
    QCOMPARE(s.value("current").toObject(), QJsonObject());
    const QJsonArray networks = s.value("networks").toArray();
    QCOMPARE(networks.size(), 2);
    QCOMPARE(networks.at(0).toObject(), QJsonObject({{"ssid", "far"},
                                                     {"bssid", "aa:bb:cc:dd:ee:ff"},
                                                     {"rssi", -80},
                                                     {"channel", 0},
                                                     {"band", ""},
                                                     {"width", 0},
                                                     {"open", false}}));
    // Names and signal were never set and come out as empty strings and 0; the keys are present
    // all the same.
    QCOMPARE(networks.at(1).toObject(), QJsonObject({{"ssid", ""},
                                                     {"bssid", ""},
                                                     {"rssi", 0},
                                                     {"channel", 6},
                                                     {"band", "2.4 GHz"},
                                                     {"width", 0},
                                                     {"open", true}}));

    WifiSnapshot failed = notJoined;
    // An absent list means the scan gave no result. It reads back as an empty array, and the link
    // is reported regardless.
    failed.networks.reset();
    // The values are ssid, bssid, rssi, noise, rate, channel, band, width and radio mode. Mode 9
    // is outside the known range and becomes an empty radio text.
    failed.link = WifiLink{"home", "11:22:33:44:55:66", -50, -90, 866.7, 36, ChannelBand::Band5GHz, 80, 9};
    const QJsonObject f = scanSection(failed);
    QCOMPARE(f.value("networks").toArray(), QJsonArray());
    QCOMPARE(f.value("current").toObject(), QJsonObject({{"ssid", "home"},
                                                         {"bssid", "11:22:33:44:55:66"},
                                                         {"rssi", -50},
                                                         {"noise", -90},
                                                         {"tx_mbps", 866.7},
                                                         {"channel", 36},
                                                         {"band", "5 GHz"},
                                                         {"width", 80},
                                                         {"radio", ""}}));
}

void TestNotifierTables::reportIsCompactAndWrittenToBothPlaces()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("report.json");
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("an older and much longer report that is replaced whole");
    // Closed before the report is written, so the old text is on disk and not still waiting in a
    // buffer that could be flushed later.
    old.close();

    QByteArray printed;
    // The order is location, ssid, services, notifications and scan. Two neighbouring texts of the
    // same type are easy to swap, so compare with the object expected below.
    const QJsonObject report = buildReport({"allowed", "home", true, "denied", std::nullopt});
    QVERIFY(writeReport(report, path, [&](const QByteArray &b) { printed += b; }));
    QVERIFY(printed.startsWith('{'));
    QVERIFY(printed.endsWith('}'));
    // This works as a test of the compact form because none of the values contains a space or a
    // line break.
    QVERIFY(!printed.contains(' ') && !printed.contains('\n'));
    const QJsonObject back = QJsonDocument::fromJson(printed).object();
    QCOMPARE(
        back,
        QJsonObject(
            {{"ssid", "home"}, {"location", "allowed"}, {"services_on", true}, {"notifications", "denied"}}));
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // Comparing the full content shows that nothing of the old text is left before or after the
    // report.
    QCOMPARE(written.readAll(), printed);
    // The report must be the single file in the folder, so a temporary file used for writing may
    // not stay behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"report.json"});

    // An empty scan object still gives a "scan" key, whereas std::nullopt leaves the key out. A
    // reader can tell a scan without an interface from no scan at all.
    const QJsonObject withScan = buildReport({"allowed", "", true, "allowed", QJsonObject()});
    QCOMPARE(withScan.value("scan").toObject(), QJsonObject());
    QVERIFY(withScan.contains("scan"));
}

void TestNotifierTables::reportIntoMissingFolderStillPrints()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("missing/report.json");
    QByteArray printed;
    // A file that cannot be written does not make the call fail: the result is still true and the
    // report is printed.
    QVERIFY(writeReport(buildReport({"allowed", "", true, "not_asked", std::nullopt}), path,
                        [&](const QByteArray &b) { printed += b; }));
    QVERIFY(!printed.isEmpty());
    QVERIFY(!QFile::exists(path));
    // The missing folder must not be created on the way.
    QVERIFY(!QFile::exists(dir.filePath("missing")));
}

void TestNotifierTables::mainProgramLiesTwoFoldersUp()
{
    // The argument is the notifier's folder. Two levels up from /opt/vantel/Resources/notifier is
    // /opt/vantel, and bin/vantel_antivirus is added to that. A trailing slash must not count as a
    // level.
    QCOMPARE(mainProgramPath("/opt/vantel/Resources/notifier"), "/opt/vantel/bin/vantel_antivirus");
    QCOMPARE(mainProgramPath("/opt/vantel/Resources/notifier/"), "/opt/vantel/bin/vantel_antivirus");
    // Opening reports failure for a program that does not exist and for a path that is not
    // absolute.
    QVERIFY(!openMainProgram("/nonexistent/bin/vantel_antivirus"));
    QVERIFY(!openMainProgram("relative/vantel_antivirus"));
}

// These values hold when a Notifier gets no timings of its own. The waits that depend on a person
// are the long ones: two minutes for the location answer and ten minutes for the click.
void TestNotifierTables::defaultTimings()
{
    const Timings t;
    QCOMPARE(t.reportMs, 3000);
    QCOMPARE(t.askingReportMs, 120000);
    QCOMPARE(t.quitMs, 500);
    QCOMPARE(t.bareMs, 5000);
    QCOMPARE(t.clickWaitMs, 600000);
}

// Nothing here shows a window, so a core application is enough.
QTEST_GUILESS_MAIN(TestNotifierTables)
#include "tst_notifier_tables.moc"
