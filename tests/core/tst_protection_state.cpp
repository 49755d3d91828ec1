// The five protection states, what each is called and coloured, and which status documents give which.

#include "core/engine/engine_status.h"
#include "core/engine/protection_state.h"

#include <QJsonArray>
#include <QTest>

using namespace vantel;

// Checks the texts, picture and colour role of each protection state, and which state
// protection::of picks for a status document. The documents start from healthy(), and small
// helpers change a part or two of it, so a row's result can be traced to that change. Each
// document goes through EngineStatus::fromJson, as JSON from the engine would, and is judged at
// the fixed time kNow. Both enums are declared metatypes so that they can be table columns.
Q_DECLARE_METATYPE(vantel::ProtectionState)
Q_DECLARE_METATYPE(vantel::ShieldRole)

namespace {

// Every date in the documents is counted from here, so the limits can be tested to the second.
const QDateTime kNow(QDate(2026, 3, 7), QTime(12, 0));

// This form drops milliseconds. A local time gets no zone mark, while a UTC time ends in Z.
QString isoOf(const QDateTime &t)
{
    return t.toString(Qt::ISODate);
}

// A healthy document: both guards running, the database fresh.
QJsonObject healthy()
{
    return QJsonObject{
        {"version", "4.2.0"},
        {"signatures", 100},
        {"yara_enabled", true},
        {"realtime", QJsonObject{{"running", true}, {"paths", QJsonArray{"~/Downloads"}}}},
        {"ransomware_shield", QJsonObject{{"running", true}}},
        {"quarantine_count", 0},
        {"last_update", isoOf(kNow.addDays(-1))},
    };
}

// The document is taken by value, so the caller's base stays as it was and calls can be nested. An
// undefined value removes the key, which differs from storing a null.
QJsonObject with(QJsonObject doc, const QString &key, const QJsonValue &value)
{
    if (value.isUndefined())
        doc.remove(key);
    else
        doc.insert(key, value);
    return doc;
}

// Replaces both guard objects whole; everything else, such as the fresh database, stays healthy,
// so only the guards decide the state.
QJsonObject withGuards(bool realtime, bool shield)
{
    QJsonObject doc = healthy();
    doc["realtime"] = QJsonObject{{"running", realtime}, {"paths", QJsonArray{}}};
    doc["ransomware_shield"] = QJsonObject{{"running", shield}};
    return doc;
}

QJsonObject scanWith(const QJsonArray &threats)
{
    return QJsonObject{{"id", "s1"},           {"kind", "quick"},     {"status", "done"},
                       {"files_scanned", 10},   {"threats_found", threats.size()},
                       {"started_at", isoOf(kNow)}, {"threats", threats}};
}

// Only the presence of quarantine_id tells a threat that was dealt with from an open one.
QJsonObject threat(bool quarantined)
{
    QJsonObject t{{"path", "/tmp/x"}, {"verdict", "malicious"}};
    if (quarantined)
        t["quarantine_id"] = "q1";
    return t;
}

} // namespace

// The state rows also settle which rule wins when several apply, so a change to the order of
// checks in protection::of shows up here.
class ProtectionStateTest : public QObject
{
    Q_OBJECT

private slots:
    void texts_data()
    {
        QTest::addColumn<ProtectionState>("state");
        // The numeric values are pinned too, so inserting or moving a state in the enum fails the
        // test.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("asset");
        QTest::addColumn<ShieldRole>("role");
        QTest::addColumn<QString>("name");
        // Shares its picture with Protected; the colour role and the texts tell the two apart.
        QTest::newRow("checking") << ProtectionState::Checking << 0 << "Checking" << "Checking your protection"
                                  << "assets/brand/state_protected.png" << ShieldRole::Brand
                                  << "ProtectionState.checking";
        QTest::newRow("protected") << ProtectionState::Protected << 1 << "Protected" << "You are protected"
                                   << "assets/brand/state_protected.png" << ShieldRole::Success
                                   << "ProtectionState.protected";
        QTest::newRow("attention") << ProtectionState::Attention << 2 << "Needs attention"
                                   << "Your device needs attention" << "assets/brand/state_attention.png"
                                   << ShieldRole::Warning << "ProtectionState.attention";
        QTest::newRow("threat") << ProtectionState::Threat << 3 << "Threat found" << "Threats need your action"
                                << "assets/brand/state_threat.png" << ShieldRole::Danger << "ProtectionState.threat";
        QTest::newRow("off") << ProtectionState::Off << 4 << "Protection off" << "Protection is off"
                             << "assets/brand/state_off.png" << ShieldRole::Neutral << "ProtectionState.off";
    }
    void texts()
    {
        QFETCH(ProtectionState, state);
        QFETCH(int, index);
        QCOMPARE(static_cast<int>(state), index);
        // QTEST compares with the named column directly, so these columns need no QFETCH.
        QTEST(protection::label(state), "label");
        QTEST(protection::headline(state), "headline");
        QTEST(protection::asset(state), "asset");
        QTEST(protection::colorRole(state), "role");
        QTEST(protection::name(state), "name");
    }

    void noDocumentIsOff()
    {
        // Without any document the state is Off, not Checking.
        QCOMPARE(protection::of(std::optional<EngineStatus>()), ProtectionState::Off);
    }

    void stateOfDocument_data()
    {
        QTest::addColumn<QJsonObject>("doc");
        QTest::addColumn<ProtectionState>("state");

        const QJsonObject paused = with(healthy(), "pause", QJsonObject{{"paused", true}});
        QTest::newRow("all well") << healthy() << ProtectionState::Protected;
        // An open threat outranks the pause, which alone would give Off as in the next row.
        QTest::newRow("paused with one open threat")
            << with(paused, "threats_open", 1) << ProtectionState::Threat;
        QTest::newRow("paused without threats") << paused << ProtectionState::Off;
        // One guard missing, whichever it is, asks for attention; only both missing count as off.
        QTest::newRow("real-time off, shield on") << withGuards(false, true) << ProtectionState::Attention;
        QTest::newRow("both off") << withGuards(false, false) << ProtectionState::Off;
        QTest::newRow("real-time on, shield off") << withGuards(true, false) << ProtectionState::Attention;
        QTest::newRow("shield alert")
            << with(healthy(), "ransomware_shield",
                    QJsonObject{{"running", true}, {"alerts", QJsonArray{QJsonObject{{"path", "/x"}}}}})
            << ProtectionState::Threat;
        // threats_found is 2 here, yet the state is Protected: what counts is whether a threat in
        // the list lacks a quarantine id.
        QTest::newRow("last scan, every threat quarantined")
            << with(healthy(), "last_scan", scanWith({threat(true), threat(true)})) << ProtectionState::Protected;
        QTest::newRow("last scan, one threat left")
            << with(healthy(), "last_scan", scanWith({threat(true), threat(false)})) << ProtectionState::Threat;
        QTest::newRow("remote session")
            << with(healthy(), "remote_access",
                    QJsonObject{{"tools", QJsonArray{QJsonObject{{"pid", 7}, {"name", "Desk"}, {"peers", QJsonArray{"10.0.0.2"}}}}}})
            << ProtectionState::Threat;
        // The same tool as above with nobody connected: it takes a peer, not just a running tool,
        // to make a threat.
        QTest::newRow("remote tool without peers")
            << with(healthy(), "remote_access",
                    QJsonObject{{"tools", QJsonArray{QJsonObject{{"pid", 7}, {"name", "Desk"}, {"peers", QJsonArray{}}}}}})
            << ProtectionState::Protected;
        // The engine's own word comes first: at 30 days the date alone would be too old, but
        // database_stale is false.
        QTest::newRow("engine says fresh, update 30 days old")
            << with(with(healthy(), "database_stale", false), "last_update", isoOf(kNow.addDays(-30)))
            << ProtectionState::Protected;
        // The reverse case: the update is one day old, but the engine's flag still decides.
        QTest::newRow("engine says stale") << with(healthy(), "database_stale", true) << ProtectionState::Attention;
        QTest::newRow("no word, no update")
            << with(healthy(), "last_update", QJsonValue(QJsonValue::Undefined)) << ProtectionState::Attention;
        // A date that can't be parsed is treated like a missing one.
        QTest::newRow("update unreadable") << with(healthy(), "last_update", "last week") << ProtectionState::Attention;
        QTest::newRow("update exactly 8 days old")
            << with(healthy(), "last_update", isoOf(kNow.addDays(-8))) << ProtectionState::Protected;
        // The limit of 8 days is inclusive: exactly 8 days is still fresh, and one second more is
        // not.
        QTest::newRow("update 8 days and a second old")
            << with(healthy(), "last_update", isoOf(kNow.addDays(-8).addSecs(-1))) << ProtectionState::Attention;
        // The text now ends in Z and must be read as the same moment. At 7 days it lies a day
        // inside the limit.
        QTest::newRow("update in UTC, 7 days old")
            << with(healthy(), "last_update", isoOf(kNow.addDays(-7).toUTC())) << ProtectionState::Protected;
    }
    void stateOfDocument()
    {
        QFETCH(QJsonObject, doc);
        QFETCH(ProtectionState, state);
        QCOMPARE(protection::of(EngineStatus::fromJson(doc), kNow), state);
    }
};

QTEST_GUILESS_MAIN(ProtectionStateTest)
#include "tst_protection_state.moc"
