// Engine calls: scans, threats, quarantine, protection, guards, advisor, startup items and the weekly report.

#include "core/engine/engine_calls_support.h"
#include "core/engine/engine_client.h"

#include <cmath>

namespace vantel {

using calls::kGet;
using calls::kPost;
using calls::kPut;
using calls::kDelete;
using calls::one;

using detail::pathSegment;


// ---- Engine and scans ----

QCoro::Task<QJsonValue> EngineClient::cancelScan(QString id)
{
    // No body is passed here, whereas cancelRecovery() and the other cancel calls send an empty
    // object.
    co_return co_await send(kPost, QStringLiteral("/scans/") + pathSegment(id) + QStringLiteral("/cancel"));
}

QCoro::Task<QList<QJsonObject>> EngineClient::externalDrives()
{
    co_return co_await listOfMaps(QStringLiteral("/devices/external"));
}

QCoro::Task<QJsonValue> EngineClient::ejectDrive(QString drive)
{
    // The drive is named in the body, and the answer comes back as a plain JSON value that the
    // caller has to interpret.
    co_return co_await send(kPost, QStringLiteral("/devices/eject"), one("drive", drive));
}

// ---- Threats, trusted files and quarantine ----

QCoro::Task<QList<QJsonObject>> EngineClient::threats()
{
    co_return co_await listOfMaps(QStringLiteral("/threats"));
}

QCoro::Task<QList<QJsonObject>> EngineClient::threatHistory()
{
    co_return co_await listOfMaps(QStringLiteral("/threats/history"));
}

QCoro::Task<qint64> EngineClient::clearThreatHistory()
{
    // DELETE on the path that threatHistory() reads.
    const QJsonObject answer = co_await map(kDelete, QStringLiteral("/threats/history"));
    const QJsonValue cleared = answer.value(QStringLiteral("cleared"));
    // A missing or null count means nothing was cleared and gives 0. Any other kind goes on to
    // wholeNumber(), so a wrong value is not silently taken for 0.
    if (cleared.isUndefined() || cleared.isNull())
        co_return 0;
    co_return calls::wholeNumber(cleared);
}

QCoro::Task<QJsonObject> EngineClient::handleThreat(QString id, QString action)
{
    // The id and the action are encoded separately so that the slash between them stays a
    // separator: id "a1" with action "keep" gives /threats/a1/keep. The action is not checked
    // against a list here.
    co_return co_await map(
        kPost, QStringLiteral("/threats/") + pathSegment(id) + QLatin1Char('/') + pathSegment(action),
        QJsonObject{});
}

QCoro::Task<QJsonObject> EngineClient::recheckThreats(QStringList ids)
{
    // These ids stay text, unlike the recovery ids, which are turned into numbers. The five
    // minutes cover the whole list.
    co_return co_await map(kPost, QStringLiteral("/threats/recheck"), one("ids", calls::textArray(ids)),
                           300s);
}

QCoro::Task<QList<QJsonObject>> EngineClient::trustedFiles()
{
    co_return co_await listOfMaps(QStringLiteral("/trusted"));
}

QCoro::Task<QJsonValue> EngineClient::untrust(QString id)
{
    // The id is that of the trusted entry, as its last path segment; no file path is sent.
    co_return co_await send(kDelete, QStringLiteral("/trusted/") + pathSegment(id));
}

// Acts on a single item. Its counterpart deleteQuarantined() uses DELETE on the item's own path,
// while this one posts to a "restore" path beneath it.
QCoro::Task<QJsonValue> EngineClient::restore(QString id)
{
    co_return co_await send(
        kPost, QStringLiteral("/quarantine/") + pathSegment(id) + QStringLiteral("/restore"), QJsonObject{});
}

QCoro::Task<QJsonValue> EngineClient::deleteQuarantined(QString id)
{
    co_return co_await send(kDelete, QStringLiteral("/quarantine/") + pathSegment(id));
}

// ---- Protection ----

QCoro::Task<QJsonValue> EngineClient::setRealtime(bool on)
{
    // The wanted state picks the path, and no body is sent; setShield() works the same way.
    co_return co_await send(kPost, on ? QStringLiteral("/realtime/start") : QStringLiteral("/realtime/stop"));
}

QCoro::Task<QJsonValue> EngineClient::setShield(bool on)
{
    co_return co_await send(kPost, on ? QStringLiteral("/shield/start") : QStringLiteral("/shield/stop"));
}

QCoro::Task<QJsonValue> EngineClient::pause(std::optional<int> minutes)
{
    // Without a duration the key is still sent, holding null. The test is for presence, not for
    // the number, so 0 minutes goes out as 0 and not as null.
    const QJsonValue value = minutes ? QJsonValue(*minutes) : QJsonValue(QJsonValue::Null);
    co_return co_await send(kPost, QStringLiteral("/protection/pause"), one("minutes", value));
}

QCoro::Task<QJsonValue> EngineClient::resume()
{
    co_return co_await send(kPost, QStringLiteral("/protection/resume"), QJsonObject{});
}

QCoro::Task<QJsonObject> EngineClient::update()
{
    co_return co_await map(kPost, QStringLiteral("/updates"), QJsonObject{}, 180s);
}

QCoro::Task<QJsonObject> EngineClient::rollbackStatus()
{
    co_return co_await map(kGet, QStringLiteral("/protection/rollback"), std::nullopt, 60s);
}

QCoro::Task<QJsonObject> EngineClient::restoreFiles()
{
    // Ten minutes for the restore, against one minute for rollbackStatus(), which only reads.
    co_return co_await map(kPost, QStringLiteral("/protection/rollback/restore"), QJsonObject{}, 600s);
}

QCoro::Task<QJsonValue> EngineClient::dismissAlerts()
{
    co_return co_await send(kPost, QStringLiteral("/protection/alerts/dismiss"), QJsonObject{});
}

QCoro::Task<QJsonValue> EngineClient::closeApp(QString name)
{
    co_return co_await send(kPost, QStringLiteral("/speed/close"), one("name", name));
}

// ---- Guards, advisor, startup items and report ----

QCoro::Task<QJsonObject> EngineClient::guards()
{
    co_return co_await map(kGet, QStringLiteral("/guards"));
}

QCoro::Task<QJsonObject> EngineClient::guardDecide(QString guard, QString id, QString decision)
{
    // Each of the three parts is encoded on its own, so a slash inside an id cannot shift the
    // others: guard "usb", id "5" and decision "allow" give /guards/usb/5/allow.
    const QString path = QStringLiteral("/guards/") + pathSegment(guard) + QLatin1Char('/') +
                         pathSegment(id) + QLatin1Char('/') + pathSegment(decision);
    co_return co_await map(kPost, path, QJsonObject{}, 30s);
}

QCoro::Task<qint64> EngineClient::clearGuards()
{
    const QJsonObject answer = co_await map(kPost, QStringLiteral("/guards/clear"), QJsonObject{});
    const QJsonValue cleared = answer.value(QStringLiteral("cleared"));
    // Unlike clearThreatHistory(), a missing or null count is an error here, since neither is a
    // number. The bound lies just under 2^53 (about 9.007e15), where a double still holds every
    // whole number exactly, and it keeps the cast to qint64 in range.
    if (!cleared.isDouble() || !std::isfinite(cleared.toDouble()) || std::fabs(cleared.toDouble()) > 9.0e15)
        throw calls::notUnderstood();
    // A fraction is cut off toward zero, not refused: 3.7 gives 3.
    co_return static_cast<qint64>(std::trunc(cleared.toDouble()));
}

QCoro::Task<QJsonObject> EngineClient::advisor()
{
    co_return co_await map(kGet, QStringLiteral("/advisor"), std::nullopt, 45s);
}

QCoro::Task<QJsonObject> EngineClient::fixAdvisor(QString key)
{
    // The key names the single piece of advice to act on and becomes the segment before "fix".
    co_return co_await map(kPost, QStringLiteral("/advisor/") + pathSegment(key) + QStringLiteral("/fix"),
                           QJsonObject{});
}

QCoro::Task<QJsonObject> EngineClient::startupItems()
{
    co_return co_await map(kGet, QStringLiteral("/guard/startup"));
}

// Keep and remove take the same id and differ in path alone, so swapping the two paths would
// compile and do the opposite.
QCoro::Task<QJsonValue> EngineClient::keepStartupItem(QString id)
{
    co_return co_await send(kPost, QStringLiteral("/guard/startup/keep"), one("id", id));
}

QCoro::Task<QJsonValue> EngineClient::removeStartupItem(QString id)
{
    co_return co_await send(kPost, QStringLiteral("/guard/startup/remove"), one("id", id));
}

QCoro::Task<QJsonObject> EngineClient::weeklyReport()
{
    // A plain read with 30 seconds allowed; std::nullopt holds the place of the body.
    co_return co_await map(kGet, QStringLiteral("/reports/weekly"), std::nullopt, 30s);
}

} // namespace vantel
