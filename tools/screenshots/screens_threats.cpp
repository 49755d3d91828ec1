// The Threats and Quarantine pages with items and empty, light and dark, at the page area of a 1240 x 800
// window and of the 1000 x 660 minimum; the threats page also scrolled to its lower sections and after a
// failed load.

#include "screen_registry.h"

#include "core/engine/status_controller.h"
#include "kit/scenes/shield_guard.h"
#include "features/quarantine/quarantine_page.h"
#include "features/threats/threats_page.h"
#include "standin_engine.h"
#include "test_support.h"

#include <QDateTime>
#include <QJsonArray>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace vantel;

namespace {

// A client that can also read and set the stand-in's lists as they are kept.
struct ListClient : EngineClient
{
    using EngineClient::EngineClient;
    // Takes an object with the four keys that lists(), emptyLists() and currentLists() build, so
    // the result of any of them can be sent.
    QCoro::Task<QJsonValue> put(QJsonObject lists)
    {
        return send("PUT", QStringLiteral("/standin/threats"), lists);
    }
    QCoro::Task<QJsonValue> get(QString path) { return send("GET", path); }
};

// Times are counted back from now, so the ages shown stay the same whenever the pictures are
// taken. The text is UTC, to the second.
QString ago(qint64 seconds)
{
    return QDateTime::currentDateTimeUtc().addSecs(-seconds).toString(Qt::ISODate);
}

// Builds one threat entry. The name goes in twice, at the top level and in the "signatures"
// detection, so that the two agree. foundAgo is in seconds.
QJsonObject threat(const QString &id, const QString &path, bool malicious, const QString &name,
                   const QString &sentence, const QString &source, qint64 foundAgo)
{
    QJsonObject result{
        {QStringLiteral("detections"),
         QJsonArray{QJsonObject{{QStringLiteral("engine"), QStringLiteral("signatures")},
                                {QStringLiteral("name"), name},
                                {QStringLiteral("detail"), QStringLiteral("Known pattern")}},
                    QJsonObject{{QStringLiteral("engine"), QStringLiteral("behaviour")},
                                {QStringLiteral("name"), QStringLiteral("Dropper")},
                                {QStringLiteral("detail"), QStringLiteral("Writes and starts programs")}}}}};
    // Without a sentence the "explanation" key is left out altogether, not sent with empty text.
    // The threat s3 takes this path.
    if (!sentence.isEmpty())
        result.insert(QStringLiteral("explanation"), QJsonObject{{QStringLiteral("sentence"), sentence}});
    // The hash is the same for each threat built here, so it is the id that tells entries apart.
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("path"), path},
        {QStringLiteral("verdict"), malicious ? QStringLiteral("malicious") : QStringLiteral("suspicious")},
        {QStringLiteral("name"), name},
        {QStringLiteral("sha256"),
         QStringLiteral("275a021bbfb6489e54d471899f7db9d1663fc695ec2fe2a2c4538aabf651fd0f")},
        {QStringLiteral("found_at"), ago(foundAgo)},
        {QStringLiteral("source"), source},
        {QStringLiteral("result"), result}};
}

// Sample data for the filled pages. The ids s1 and s2 are used again below to unfold and tick
// rows, so they must change in both places.
QJsonObject lists()
{
    // Between them the three cover both verdicts and three sources, at ages of half an hour, two
    // hours and a day. The path of s3 holds "<b>" and "&", which should appear on the page as
    // plain characters.
    QJsonArray threats{
        threat(QStringLiteral("s1"),
               QStringLiteral("/Users/sam/Downloads/invoice_0425.pdf.app/Contents/MacOS/invoice"), true,
               QStringLiteral("OSX.Trojan.Shlayer"),
               QStringLiteral("Downloads and installs adware while pretending to be a document."),
               QStringLiteral("realtime"), 1800),
        threat(QStringLiteral("s2"), QStringLiteral("/Users/sam/Downloads/FreeConverterSetup.pkg"), false,
               QStringLiteral("PUA.Adware.Bundler"),
               QStringLiteral("Installs extra programs you did not ask for."), QStringLiteral("quick"), 7200),
        threat(QStringLiteral("s3"), QStringLiteral("/Users/sam/Projects/tools/<b>keygen & crack.py"), false,
               QStringLiteral("Heuristic.Suspicious.Script"), QString(), QStringLiteral("full"), 86400),
    };
    QJsonArray history;
    // Read in step with files by index: entry i of one belongs to entry i of the other, so both
    // need the same length as the loop below.
    const char *statuses[] = {"ignored", "resolved", "deleted", "allowed", "quarantined", "quarantined"};
    const char *files[] = {"/Users/sam/Desktop/old_flash_installer.dmg",
                           "/Users/sam/Downloads/setup_helper.pkg",
                           "/Users/sam/Downloads/crack_tool.dmg",
                           "/Applications/LabTool.app",
                           "/Users/sam/Library/LaunchAgents/com.update.helper.plist",
                           "/private/tmp/.hidden/miner"};
    for (int i = 0; i < 6; ++i)
        history.append(QJsonObject{{QStringLiteral("status"), QLatin1String(statuses[i])},
                                   {QStringLiteral("path"), QLatin1String(files[i])},
                                   {QStringLiteral("found_at"), ago((9 - i) * 86400 + 600)},
                                   {QStringLiteral("handled_at"), ago((9 - i) * 86400)}});
    // One file with three paths and one with no "paths" key, so the page is drawn both with
    // several places and with a hash alone.
    QJsonArray trusted{
        QJsonObject{{QStringLiteral("sha256"),
                     QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08")},
                    {QStringLiteral("paths"),
                     QJsonArray{QStringLiteral("/Applications/LabTool.app/Contents/MacOS/LabTool"),
                                QStringLiteral("/Users/sam/Backups/LabTool.app/Contents/MacOS/LabTool"),
                                QStringLiteral("/Volumes/Backup/LabTool")}},
                    {QStringLiteral("added_at"), ago(20 * 86400)}},
        QJsonObject{{QStringLiteral("sha256"),
                     QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855")},
                    {QStringLiteral("added_at"), ago(3 * 86400)}}};
    QJsonArray quarantine;
    const char *names[] = {"OSX.Trojan.Shlayer", "OSX.Adware.Pirrit", "<b>Heuristic</b>.Packed"};
    const char *paths[] = {"/Users/sam/Downloads/crack_tool.dmg",
                           "/Users/sam/Library/LaunchAgents/com.update.helper.plist",
                           "/Users/sam/Downloads/a very long folder name that goes on/and "
                           "on/<i>video</i>_player_setup_final_v2.pkg"};
    // Gives ids sq0 to sq2, set aside 3, 6 and 9 days ago, so this list runs newest first, unlike
    // the history. The size is 18 * 1024 * 1024 bytes. The last entry has a long path with tags in
    // it, to try out wrapping and plain-text display.
    for (int i = 0; i < 3; ++i)
        quarantine.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("sq%1").arg(i)},
                                      {QStringLiteral("original_path"), QLatin1String(paths[i])},
                                      {QStringLiteral("threat_name"), QLatin1String(names[i])},
                                      {QStringLiteral("quarantined_at"), ago((i + 1) * 86400 * 3)},
                                      {QStringLiteral("size"), 18874368}});
    return QJsonObject{{QStringLiteral("threats"), threats},
                       {QStringLiteral("history"), history},
                       {QStringLiteral("trusted"), trusted},
                       {QStringLiteral("quarantine"), quarantine}};
}

// Keeps the same four keys as lists(), each with an empty array, so the filled data is replaced
// key by key.
QJsonObject emptyLists()
{
    return QJsonObject{{QStringLiteral("threats"), QJsonArray{}},
                       {QStringLiteral("history"), QJsonArray{}},
                       {QStringLiteral("trusted"), QJsonArray{}},
                       {QStringLiteral("quarantine"), QJsonArray{}}};
}

// The lists as the stand-in keeps them (its history oldest first).
QJsonObject currentLists(ListClient &client)
{
    QJsonArray history = testing::await(client.get(QStringLiteral("/threats/history"))).toArray();
    QJsonArray oldestFirst;
    // Turns the order round so that the result can be put back as it is. The index is signed: an
    // empty history starts at -1 and the loop does not run.
    for (qsizetype i = history.size() - 1; i >= 0; --i)
        oldestFirst.append(history.at(i));
    return QJsonObject{
        {QStringLiteral("threats"), testing::await(client.get(QStringLiteral("/threats")))},
        {QStringLiteral("history"), oldestFirst},
        {QStringLiteral("trusted"), testing::await(client.get(QStringLiteral("/trusted")))},
        {QStringLiteral("quarantine"), testing::await(client.get(QStringLiteral("/quarantine")))}};
}

// A page area and the word that stands for it in the picture names.
struct Size
{
    QSize size;
    QString name;
};

// Both are the window size less 244 px across and 84 px down: 1240 x 800 gives 996 x 716, and 1000
// x 660 gives 756 x 576. The failed-load pictures pick the small one by index 1, so the order
// matters.
const Size kSizes[] = {{QSize(996, 716), QStringLiteral("large")},
                       {QSize(756, 576), QStringLiteral("small")}};

} // namespace

VANTEL_SCREENS(threats)
{
    standin::Engine &engine = ctx.engine();
    // A second client on the same address as ctx.client(): what it puts is what the pages below
    // load through the other one.
    ListClient lists(ctx.client().base());
    // Must be read before the first put, since this is what gets restored at the end.
    const QJsonObject before = currentLists(lists);

    for (const bool full : {true, false}) {
        // The leading :: is needed because the local client named lists hides the function of that
        // name.
        testing::await(lists.put(full ? ::lists() : emptyLists()));
        const QString fill = full ? QStringLiteral("items") : QStringLiteral("empty");
        for (const Size &size : kSizes) {
            for (const bool dark : {false, true}) {
                const QString suffix =
                    fill + QLatin1Char('_') + size.name + QLatin1Char('_') + screens::themeName(dark);

                // Threats: the top, with the first row's details unfolded and one threat ticked.
                for (const bool scrolled : {false, true}) {
                    // Empty lists get no lower picture. Over two sizes and two themes that makes
                    // 12 threats pictures: 8 filled and 4 empty.
                    if (scrolled && !full)
                        continue;
                    // A fresh host for each picture keeps unfolded rows, ticks and scroll position
                    // from carrying over to the next. The controller and the page are its children
                    // and go when it goes.
                    auto *host = new QWidget;
                    auto *status = new StatusController(&ctx.client(), host);
                    auto *page = new ThreatsPage(status, host);
                    auto *layout = new QVBoxLayout(host);
                    layout->setContentsMargins(0, 0, 0, 0);
                    layout->addWidget(page);
                    QWidget *stage = ctx.stage(host, dark, size.size, 0);
                    // Shown and left to settle before the page is touched, because the rows must
                    // have loaded before one can be unfolded and the layout must be done before
                    // scrolling.
                    stage->show();
                    screens::Context::settle(300);
                    if (full && !scrolled) {
                        page->toggleDetails(QStringLiteral("s1"));
                        page->choose(QStringLiteral("s2"), true);
                    }
                    // The guard can be null, so it is checked before it is stopped.
                    if (auto *guard = page->guard())
                        guard->setActive(false); // a still scene
                    screens::Context::settle(150);
                    if (scrolled) {
                        // From the trusted files' heading down.
                        QScrollBar *bar = page->scrollArea()->verticalScrollBar();
                        // The bottom is the fallback: if no label below has the exact heading
                        // text, for instance after a rewording, the picture is still of the lower
                        // part.
                        bar->setValue(bar->maximum());
                        // The heading's y within the scrolled content is also the scroll value
                        // that brings it to the top. Taking off 12 leaves a small margin: a
                        // heading at 900 gives 888, which the bar caps at its maximum.
                        for (QLabel *label : page->findChildren<QLabel *>())
                            if (label->text() == QLatin1String("Trusted by you"))
                                bar->setValue(label->mapTo(page->scrollArea()->widget(), QPoint(0, 0)).y() -
                                              12);
                    }
                    ctx.shoot(stage,
                              QStringLiteral("threats_") + suffix +
                                  (scrolled ? QStringLiteral("_lower") : QString()),
                              500);
                }

                // Quarantine.
                auto *page = new QuarantinePage(&ctx.client());
                // Outside the scrolled loop, so the quarantine page is taken once for each fill,
                // size and theme, 8 pictures in all.
                QWidget *stage = ctx.stage(page, dark, size.size, 0);
                ctx.shoot(stage, QStringLiteral("quarantine_") + suffix, 900);
            }
        }
    }

    // A first load that failed: the message and a way to try again.
    for (const bool dark : {false, true}) {
        // Both hooks are set before either page is built, so that the first load is the one that
        // meets the error. Each theme sets them again for its own pair of pages.
        engine.setHook(
            "GET", QStringLiteral("/threats"),
            standin::Hook{
                0, standin::Reply::error(503, QStringLiteral("The engine is updating its signatures.")), 1});
        engine.setHook(
            "GET", QStringLiteral("/quarantine"),
            standin::Hook{
                0, standin::Reply::error(503, QStringLiteral("The engine is updating its signatures.")), 1});
        auto *host = new QWidget;
        auto *status = new StatusController(&ctx.client(), host);
        auto *layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new ThreatsPage(status, host));
        ctx.shoot(ctx.stage(host, dark, kSizes[1].size, 0),
                  QStringLiteral("threats_failed_") + screens::themeName(dark), 500);
        ctx.shoot(ctx.stage(new QuarantinePage(&ctx.client()), dark, kSizes[1].size, 0),
                  QStringLiteral("quarantine_failed_") + screens::themeName(dark), 500);
    }

    // Puts back the lists read at the start, so that screens taken later from the same engine do
    // not show this sample data. It has to come after the last page is shot.
    testing::await(lists.put(before));
}
