// The texts and rules of the internet security page that depend only on their input.

#include "core/format/format.h"
#include "features/internet/internet_text.h"

#include <QJsonArray>
#include <QTest>

using namespace vantel;
using namespace vantel::internet;
using cards::Ink;

// Feeds plain values and JSON objects to free functions and compares the strings, inks and structs
// they return with exact expected ones, so no window, engine or network takes part. Qt Test calls
// the private slots; a slot ending in _data runs first and fills a table, and the slot of the same
// name then runs once per row and fetches the columns by name. Column names and types must
// therefore agree between the two. A failed QCOMPARE or QVERIFY leaves the current slot, so the
// checks after it are skipped. The slots share no members, so none depends on another's result.
class TestInternetText : public QObject
{
    Q_OBJECT

private slots:
    void grouping_data()
    {
        // The row values are cast to qint64 because the type streamed into a row has to be the
        // column's own type; a bare literal would be an int.
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "0";
        // 999 is the last number without a comma and 1234 the first kind with one; 1234567 needs
        // two.
        QTest::newRow("999") << qint64(999) << "999";
        QTest::newRow("1234") << qint64(1234) << "1,234";
        QTest::newRow("1234567") << qint64(1234567) << "1,234,567";
        QTest::newRow("2500000") << qint64(2500000) << "2,500,000";
        // The last group is all zeros and must keep its three digits: "100,000", not "100,0".
        QTest::newRow("100000") << qint64(100000) << "100,000";
    }
    void grouping()
    {
        QFETCH(qint64, number);
        QTEST(groupedDigits(number), "text");
    }

    void webLines()
    {
        // The two middle counts are added before grouping, 1200 + 34 = 1234, shown as "1,234". The
        // last count is shown without a comma.
        QCOMPARE(webLine(true, 1200, 34, 1500),
                 "1,234 dangerous sites on the blocklist. 1500 blocked today.");
        // With both list counts at 0 the text speaks of the download instead, and the 3 blocked
        // today is left out.
        QCOMPARE(webLine(true, 0, 0, 3),
                 "The blocklist hasn't downloaded yet. Lookalike addresses and fake sign-in "
                 "pages are still caught.");
        // Protection that is off outranks the counts: neither 10 + 10 nor the 3 shows up.
        QCOMPARE(webLine(false, 10, 10, 3), "Phishing and malware sites are not blocked.");
    }

    void verdicts_data()
    {
        QTest::addColumn<QString>("verdict");
        QTest::addColumn<QString>("label");
        // The ink travels as an int and is cast the same way on both sides, so a mismatch prints
        // as two numbers.
        QTest::addColumn<int>("ink");
        QTest::addColumn<QString>("icon");
        QTest::newRow("malicious") << "malicious"
                                   << "Dangerous: do not open" << int(Ink::Danger) << "gpp_bad";
        // Shares its icon with "malicious"; the label and the ink are what tell the two apart.
        QTest::newRow("suspicious") << "suspicious"
                                    << "Looks like a fake site" << int(Ink::Warning) << "gpp_bad";
        QTest::newRow("safe") << "safe"
                              << "No known danger" << int(Ink::Success) << "verified";
        QTest::newRow("other") << "unrated"
                               << "No known danger" << int(Ink::Success) << "gpp_bad";
    }
    void verdicts()
    {
        QFETCH(QString, verdict);
        const VerdictLook look = verdictLook(verdict);
        QTEST(look.label, "label");
        QTEST(int(look.ink), "ink");
        QTEST(look.icon, "icon");
        QFETCH(QString, label);
        // The label is joined to the host by a middle dot with two spaces on each side. An empty
        // host, checked next, keeps that separator at the end.
        QCOMPARE(verdictLine(verdict, "a.example"), label + "  ·  a.example");
        QCOMPARE(verdictLine(verdict, QString()), label + "  ·  ");
    }

    void blockedByHost()
    {
        // The category is the same in each event, so the groups below can differ only through the
        // url and the verdict.
        const auto e = [](const char *url, const char *verdict) {
            return QJsonObject{{"url", url}, {"verdict", verdict}, {"category", "phishing"}};
        };
        // Events one, three and five share the host a.example despite their different schemes and
        // paths, which makes a group of 3. Text without a host forms a group under its own full
        // wording. The expected order is that of first appearance: a.example, b.example, then the
        // text.
        const QList<BlockedGroup> groups =
            groupBlocked({e("http://a.example/1", "suspicious"), e("http://b.example/", "malicious"),
                          e("https://a.example/2", "malicious"), e("not a url at all", "malicious"),
                          e("http://a.example", "x")});
        // Comes before the at() calls on purpose: with fewer groups the slot ends here instead of
        // reading past the end of the list.
        QCOMPARE(groups.size(), 3);
        QCOMPARE(blockedLine(groups.at(0)), "a.example  ×3");
        QCOMPARE(groups.at(0).first.value("verdict").toString(),
                 "suspicious"); // the first event decides the dot
        // A group of one gets no "×1" behind its host.
        QCOMPARE(blockedLine(groups.at(1)), "b.example");
        QCOMPARE(blockedLine(groups.at(2)), "not a url at all");
        // A host with "%" in it stays as it is.
        QCOMPARE(blockedLine({QStringLiteral("%1.example"), {}, 2}), "%1.example  ×2");
    }

    void ruleSummaries_data()
    {
        QTest::addColumn<QJsonObject>("rule");
        QTest::addColumn<QString>("summary");
        // The program is cut to its file name even when the path mixes both kinds of slash, and
        // the protocol follows the port after a slash.
        QTest::newRow("everything") << QJsonObject{{"direction", "Outbound"},
                                                   {"program", "C:\\Games\\Arena/game.exe"},
                                                   {"port", "443"},
                                                   {"protocol", "UDP"}}
                                    << "Outgoing · game.exe · port 443/UDP";
        QTest::newRow("neither program nor port") << QJsonObject{{"direction", "Outbound"}} << "Outgoing";
        // A JSON null program counts as no program, so no empty part or stray separator follows
        // the direction.
        QTest::newRow("incoming alone")
            << QJsonObject{{"direction", "Inbound"}, {"program", QJsonValue::Null}} << "Incoming";
        // Without a direction the rule reads as incoming; "Outbound" has to be present for
        // "Outgoing".
        QTest::newRow("missing direction") << QJsonObject{{"port", "23"}} << "Incoming · port 23";
        // An empty protocol drops the slash too: "port 23", not "port 23/".
        QTest::newRow("port without protocol")
            << QJsonObject{{"direction", "Inbound"}, {"port", "23"}, {"protocol", ""}}
            << "Incoming · port 23";
        QTest::newRow("program only")
            << QJsonObject{{"direction", "Outbound"}, {"program", "/usr/bin/curl"}} << "Outgoing · curl";
    }
    void ruleSummaries()
    {
        QFETCH(QJsonObject, rule);
        QTEST(ruleSummary(rule), "summary");
    }

    void ruleChecks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("error");
        // The two sent columns are read only in rows that yield a rule; rows with an error leave
        // them empty as filler.
        QTest::addColumn<QString>("sentPort");
        QTest::addColumn<QString>("sentProgram");
        // The name is judged after trimming, so three spaces count as none, even with a valid
        // port.
        QTest::newRow("name of spaces") << "   "
                                        << "80"
                                        << ""
                                        << "Give the rule a name."
                                        << ""
                                        << "";
        // Trimming empties the port, and trimming plus removing the quotes empties the program, so
        // the rule would match nothing.
        QTest::newRow("nothing to match") << "Game"
                                          << "  "
                                          << " \"\" "
                                          << "Fill in a program, a port, or both."
                                          << ""
                                          << "";
        QTest::newRow("port 0") << "Game"
                                << "0"
                                << ""
                                << "Port must be a number from 1 to 65535."
                                << ""
                                << "";
        // With 0 above and 65535 in the last row, this pins the upper edge: 65535 passes and 65536
        // does not.
        QTest::newRow("port 65536") << "Game"
                                    << "65536"
                                    << ""
                                    << "Port must be a number from 1 to 65535."
                                    << ""
                                    << "";
        // QString's own number conversion reads "+80" as 80, so a range check on the converted
        // number alone would let this through.
        QTest::newRow("port with a sign") << "Game"
                                          << "+80"
                                          << ""
                                          << "Port must be a number from 1 to 65535."
                                          << ""
                                          << "";
        QTest::newRow("missing program") << "Game"
                                         << ""
                                         << "/nowhere/game.exe"
                                         << "Vantel can't find that program. Check the path."
                                         << ""
                                         << "";
        // Spaces and quotes must be gone before the program is looked up, because the lookup in
        // ruleChecks() knows only the bare path /opt/game.exe.
        QTest::newRow("quoted existing program, port 80") << " Game "
                                                          << " 80 "
                                                          << " \"/opt/game.exe\" "
                                                          << ""
                                                          << "80"
                                                          << "/opt/game.exe";
        QTest::newRow("port 65535 alone") << "Top"
                                          << "65535"
                                          << ""
                                          << ""
                                          << "65535"
                                          << "";
    }
    void ruleChecks()
    {
        QFETCH(QString, name);
        QFETCH(QString, port);
        QFETCH(QString, program);
        QFETCH(QString, error);
        NewRule typed;
        typed.name = name;
        typed.port = port;
        typed.program = program;
        typed.protocol = "UDP";
        // The lookup is passed in as a function, so the result doesn't depend on which files exist
        // on the machine running the test.
        const RuleCheck check =
            checkRule(typed, [](const QString &path) { return path == QLatin1String("/opt/game.exe"); });
        QCOMPARE(check.error, error);
        // Either an error or a rule comes back, never both and never neither.
        QCOMPARE(check.rule.has_value(), error.isEmpty());
        if (check.rule) {
            QCOMPARE(check.rule->name, name.trimmed());
            QTEST(check.rule->port, "sentPort");
            QTEST(check.rule->program, "sentProgram");
            // The typed protocol must come through unchanged. Direction and action were not set
            // above, yet the finished rule must block outgoing traffic.
            QCOMPARE(check.rule->protocol, "UDP");
            QCOMPARE(check.rule->direction, "Outbound");
            QCOMPARE(check.rule->action, "Block");
        }
    }

    void wifi_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("ink");
        // A missing feature is reported first, even though the answer also says connected.
        QTest::newRow("unsupported") << QJsonObject{{"supported", false}, {"connected", true}} << ""
                                     << "Wi-Fi checks aren't available on this computer."
                                     << int(Ink::Neutral);
        // The string "yes" is not a JSON boolean, so it doesn't count as connected.
        QTest::newRow("not connected") << QJsonObject{{"supported", true}, {"connected", "yes"}} << ""
                                       << "Not connected to Wi-Fi (wired or offline)." << int(Ink::Neutral);
        // An empty network name falls back to a general title, and without a cipher the "with ..."
        // part is left out.
        QTest::newRow("no name, safe, no cipher") << QJsonObject{{"supported", true},
                                                                 {"connected", true},
                                                                 {"safe", true},
                                                                 {"ssid", ""},
                                                                 {"authentication", "WPA2 Personal"}}
                                                  << "Your Wi-Fi network"
                                                  << "Secure: WPA2 Personal encryption." << int(Ink::Success);
        // Markup in a network name must reach the title unchanged, neither escaped nor removed.
        QTest::newRow("safe with cipher")
            << QJsonObject{{"supported", true},     {"connected", true},        {"safe", true},
                           {"ssid", "<b>Home</b>"}, {"authentication", "WPA3"}, {"cipher", "AES"}}
            << "<b>Home</b>"
            << "Secure: WPA3 with AES encryption." << int(Ink::Success);
        // The "%1" inside the problem text must survive, so it can't be taken for a placeholder
        // while the sentence is put together.
        QTest::newRow("not safe")
            << QJsonObject{{"supported", true},
                           {"connected", true},
                           {"safe", false},
                           {"ssid", "Cafe"},
                           {"problem", "has no password %1"}}
            << "Cafe"
            << "This network has no password %1. Avoid banking and passwords here, or use a VPN."
            << int(Ink::Danger);
    }
    void wifi()
    {
        QFETCH(QJsonObject, answer);
        const WifiTexts t = wifiTexts(answer);
        QTEST(t.title, "title");
        QTEST(t.line, "line");
        QTEST(int(t.ink), "ink");
        // No answer at all is a state of its own, distinct from an answer that says unsupported.
        QCOMPARE(wifiTexts(std::nullopt).line, "Checking...");
    }

    void connectionLines()
    {
        QCOMPARE(connectionsLine(0, true),
                 "Apps connected to the internet right now. None talk to known botnet servers.");
        // With the flag false, a count of 0 proves nothing, so the sentence about botnet servers
        // is dropped.
        QCOMPARE(connectionsLine(0, false), "Apps connected to the internet right now.");
        QVERIFY(
            connectionsLine(2, true).startsWith("2 app(s) are talking to known botnet servers. Scan your "));
    }

    void browsers()
    {
        QCOMPARE(storePage("Chrome"), storePage("Brave"));
        QVERIFY(storePage("Chrome").startsWith("https://"));
        QVERIFY(storePage("Edge").startsWith("https://") && storePage("Edge") != storePage("Chrome"));
        QVERIFY(storePage("Firefox").startsWith("https://") && storePage("Firefox") != storePage("Edge"));
        // A browser without a known store gives an empty page address, not a default one.
        QVERIFY(storePage("Vivaldi").isEmpty());
        QCOMPARE(addedToast("Edge"), "Click \"Get\" on the page that opened.");
        QCOMPARE(addedToast("Brave"), "Click \"Add to Brave\" on the page that opened.");
        QCOMPARE(setupSteps("Firefox").size(), 2);
        QCOMPARE(setupSteps("Edge").first(),
                 "In the Edge tab that opened, turn on Developer mode in the left-hand menu.");
        // An unlisted browser still gets three steps with its name filled in. The parentheses
        // around the list keep the macro from splitting it at its commas.
        QCOMPARE(
            setupSteps("Vivaldi"),
            (QStringList{"In the Vivaldi tab that opened, turn on Developer mode at the top right.",
                         "Click Load unpacked.",
                         "Paste into the folder box at the top (the path is already copied) and click Select "
                         "Folder."}));
        QVERIFY(setupNote("Firefox").startsWith("Firefox removes add-ons"));
        QVERIFY(setupNote("Chrome").startsWith("This page turns green"));
        QCOMPARE(profileName("domain"), "Domain");
        // Only the first letter is raised; the capital inside the word stays.
        QCOMPARE(profileName("privateNet"), "PrivateNet");
    }
};

// Starts a core application without a GUI, which is enough because nothing here creates a widget.
QTEST_GUILESS_MAIN(TestInternetText)
#include "tst_internet_text.moc"
