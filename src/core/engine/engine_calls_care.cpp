// Engine calls: junk clean-up, file finder, programs, health and speed, drives and power, app updates,
// recovery.

#include "core/engine/engine_calls_support.h"
#include "core/engine/engine_client.h"

namespace vantel {

using calls::kGet;
using calls::kPost;
using calls::kPut;
using calls::kDelete;
using calls::one;

using detail::pathSegment;


// ---- Junk, file finder, recycling and shredding ----

QCoro::Task<QJsonArray> EngineClient::speedJunk(QString mode)
{
    // The mode goes into the query string here, while diskSearch() makes its mode a path segment;
    // the answer is a list, not an object. The last argument allows two minutes.
    co_return co_await list(detail::withQuery(QStringLiteral("/speed/junk"), QStringLiteral("mode"), mode),
                            120s);
}

// std::nullopt fills the body slot so that the time limit can follow it. Five seconds keeps a
// progress question short next to the 600 seconds given to cleanJunk().
QCoro::Task<QJsonObject> EngineClient::speedJunkProgress()
{
    co_return co_await map(kGet, QStringLiteral("/speed/junk/progress"), std::nullopt, 5s);
}

// Both parameters are taken by value, as throughout this class: a coroutine keeps its own copies
// across co_await, where a reference to a caller's temporary could dangle.
QCoro::Task<QJsonObject> EngineClient::cleanJunk(QStringList keys, QJsonObject parts)
{
    // The body is a named variable, not a chained temporary, because one of its fields is
    // conditional.
    RequestBody body;
    // "keys" is sent even when the list is empty, as an empty array; "parts" is left out
    // altogether when it has no entries.
    body.add(QStringLiteral("keys"), calls::textArray(keys));
    if (!parts.isEmpty())
        body.add(QStringLiteral("parts"), parts);
    // The body is moved into the call, so it must not be read or added to after this line.
    co_return co_await mapBody(kPost, QStringLiteral("/speed/clean"), std::move(body), 600s);
}

// Posts a request of its own and does not touch a cleanJunk() task already waiting; that task
// still ends through its own answer, error or time limit.
QCoro::Task<QJsonValue> EngineClient::cancelClean()
{
    co_return co_await send(kPost, QStringLiteral("/speed/clean/cancel"), QJsonObject{});
}

// Shares its path with startDiskSearch(); the verb alone tells the two apart. GET reads the state
// of the search for this mode, POST starts it.
QCoro::Task<QJsonObject> EngineClient::diskSearch(QString mode)
{
    co_return co_await map(kGet, QStringLiteral("/speed/disk/") + pathSegment(mode));
}

QCoro::Task<QJsonObject> EngineClient::startDiskSearch(QString mode)
{
    // The empty object is passed as the body because the mode is already in the path and there is
    // nothing else to send.
    co_return co_await map(kPost, QStringLiteral("/speed/disk/") + pathSegment(mode), QJsonObject{});
}

QCoro::Task<QJsonObject> EngineClient::recycleFiles(QStringList paths)
{
    // All paths go out in one request, so the 300 seconds cover the whole batch, not each file.
    co_return co_await map(kPost, QStringLiteral("/speed/recycle"), one("paths", calls::textArray(paths)),
                           300s);
}

QCoro::Task<QJsonObject> EngineClient::shred(QStringList paths)
{
    // Thirty minutes for the whole batch, six times what recycleFiles() gets. Cutting it down
    // would make long runs fail here while the engine may still be working.
    co_return co_await map(kPost, QStringLiteral("/shred"), one("paths", calls::textArray(paths)), 1800s);
}

// ---- Programs ----

QCoro::Task<QJsonObject> EngineClient::programs()
{
    co_return co_await map(kGet, QStringLiteral("/speed/programs"), std::nullopt, 60s);
}

QCoro::Task<QJsonValue> EngineClient::uninstallProgram(QString id)
{
    // No limit is given, so the default of send() applies. The answer is handed back as a plain
    // JSON value, without a check of its kind in this method.
    co_return co_await send(kPost, QStringLiteral("/speed/programs/uninstall"), one("id", id));
}

// Reads and removal share one path: here the program id is a query parameter of a GET, in
// removeLeftovers() it is a field of a POST body.
QCoro::Task<QJsonObject> EngineClient::leftovers(QString id)
{
    co_return co_await map(
        kGet, detail::withQuery(QStringLiteral("/speed/programs/leftovers"), QStringLiteral("id"), id));
}

QCoro::Task<QJsonObject> EngineClient::removeLeftovers(QString id, QStringList paths)
{
    // The chained RequestBody is a temporary, but it lives until the end of the full expression,
    // which includes the co_await, so it outlasts the request.
    co_return co_await mapBody(
        kPost, QStringLiteral("/speed/programs/leftovers"),
        RequestBody().add(QStringLiteral("id"), id).add(QStringLiteral("paths"), calls::textArray(paths)));
}

QCoro::Task<QJsonValue> EngineClient::openRemovalTool(QString url)
{
    // The address travels as a body field, so it needs none of the escaping that a path or query
    // value would.
    co_return co_await send(kPost, QStringLiteral("/speed/programs/removal-tool"), one("url", url));
}

QCoro::Task<QJsonObject> EngineClient::removeBloatware(QStringList packages)
{
    // One request carries every package, so the six minutes are shared by the whole list.
    co_return co_await map(kPost, QStringLiteral("/speed/bloatware"),
                           one("packages", calls::textArray(packages)), 360s);
}

// ---- Health, speed, startup apps, drives and power ----

QCoro::Task<QJsonObject> EngineClient::speedHealth()
{
    co_return co_await map(kGet, QStringLiteral("/speed/health"), std::nullopt, 120s);
}

QCoro::Task<QJsonObject> EngineClient::optimizeNow()
{
    // Runs up to ten minutes in a single request; cancelOptimize() is a second, separate request
    // meant to be sent while this one is pending.
    co_return co_await map(kPost, QStringLiteral("/speed/optimize"), QJsonObject{}, 600s);
}

QCoro::Task<QJsonValue> EngineClient::cancelOptimize()
{
    co_return co_await send(kPost, QStringLiteral("/speed/optimize/cancel"), QJsonObject{});
}

QCoro::Task<QJsonObject> EngineClient::quickBoost()
{
    // The same pairing as optimizeNow() and cancelOptimize(), with its own cancel path and a limit
    // of three minutes.
    co_return co_await map(kPost, QStringLiteral("/speed/boost"), QJsonObject{}, 180s);
}

QCoro::Task<QJsonValue> EngineClient::cancelBoost()
{
    co_return co_await send(kPost, QStringLiteral("/speed/boost/cancel"), QJsonObject{});
}

QCoro::Task<QJsonObject> EngineClient::speedOverview()
{
    co_return co_await map(kGet, QStringLiteral("/speed/overview"));
}

QCoro::Task<QJsonArray> EngineClient::startupApps()
{
    co_return co_await list(QStringLiteral("/speed/startup"));
}

QCoro::Task<QJsonValue> EngineClient::setStartupApp(QJsonObject app, bool enabled)
{
    // insert() replaces an existing "enabled" value and leaves the other keys alone, so {"name":
    // "A", "enabled": true} with false goes out as {"name": "A", "enabled": false}. The app is a
    // copy, so the caller's object keeps its old value.
    app.insert(QStringLiteral("enabled"), enabled);
    co_return co_await send(kPost, QStringLiteral("/speed/startup"), app);
}

QCoro::Task<QJsonArray> EngineClient::drives()
{
    co_return co_await list(QStringLiteral("/speed/drives"));
}

QCoro::Task<QJsonArray> EngineClient::unmountedDrives()
{
    co_return co_await list(QStringLiteral("/speed/drives/unmounted"));
}

QCoro::Task<QJsonValue> EngineClient::mountVolume(int disk, int partition)
{
    // Both values are sent as JSON numbers and are not range-checked here, so the caller must pass
    // the numbers of a real disk and partition.
    co_return co_await sendBody(kPost, QStringLiteral("/speed/drives/mount"),
                                RequestBody()
                                    .add(QStringLiteral("disk_number"), disk)
                                    .add(QStringLiteral("partition_number"), partition));
}

QCoro::Task<QJsonObject> EngineClient::powerPlans()
{
    co_return co_await map(kGet, QStringLiteral("/speed/power"));
}

// Posts to the path that powerPlans() reads, naming the plan by its guid.
QCoro::Task<QJsonValue> EngineClient::setPowerPlan(QString guid)
{
    co_return co_await send(kPost, QStringLiteral("/speed/power"), one("guid", guid));
}

// ---- App updates ----

QCoro::Task<QJsonObject> EngineClient::appUpdates(bool refresh)
{
    // The parameter is added only when a refresh is wanted: true gives /apps/updates?refresh=true,
    // false gives the bare path and not refresh=false.
    const QString path = refresh ? detail::withQuery(QStringLiteral("/apps/updates"),
                                                     QStringLiteral("refresh"), QStringLiteral("true"))
                                 : QStringLiteral("/apps/updates");
    // The four minutes apply with and without a refresh.
    co_return co_await map(kGet, path, std::nullopt, 240s);
}

QCoro::Task<QJsonValue> EngineClient::updateApp(QString id)
{
    co_return co_await send(kPost, QStringLiteral("/apps/updates/") + pathSegment(id), QJsonObject{});
}

// ---- Recovery ----

QCoro::Task<QList<QJsonObject>> EngineClient::recoveryDrives()
{
    // listOfMaps() takes the limit straight after the path, as it has no verb or body argument.
    co_return co_await listOfMaps(QStringLiteral("/recovery/drives"), 30s);
}

// The job name is the segment after /recovery/, the same name that cancelRecovery() takes.
QCoro::Task<QJsonObject> EngineClient::recoveryStatus(QString job)
{
    co_return co_await map(kGet, QStringLiteral("/recovery/") + pathSegment(job));
}

QCoro::Task<QJsonValue> EngineClient::cancelRecovery(QString job)
{
    // Only the job goes through pathSegment(); the slash before "cancel" has to stay a separator.
    // Job "7" gives /recovery/7/cancel.
    co_return co_await send(
        kPost, QStringLiteral("/recovery/") + pathSegment(job) + QStringLiteral("/cancel"), QJsonObject{});
}

QCoro::Task<QJsonObject> EngineClient::startRecoveryScan(QString drive, bool deep)
{
    co_return co_await mapBody(
        kPost, QStringLiteral("/recovery/scan"),
        RequestBody().add(QStringLiteral("drive"), drive).add(QStringLiteral("deep"), deep), 180s);
}

QCoro::Task<QJsonObject> EngineClient::recoveryItems()
{
    co_return co_await map(kGet, QStringLiteral("/recovery/scan/items"), std::nullopt, 60s);
}

QCoro::Task<QJsonObject> EngineClient::restoreRecovered(QStringList ids, QString dest)
{
    // Ids arrive as text but are sent as numbers. The conversion comes before the request, so a
    // problem with an id shows up before anything is sent.
    const QJsonArray numbers = calls::integerIds(ids);
    co_return co_await mapBody(
        kPost, QStringLiteral("/recovery/restore"),
        RequestBody().add(QStringLiteral("ids"), numbers).add(QStringLiteral("dest"), dest), 180s);
}

// Starts the search for one folder; the found versions are read separately with earlierVersions().
QCoro::Task<QJsonObject> EngineClient::startEarlierVersions(QString folder)
{
    co_return co_await map(kPost, QStringLiteral("/recovery/versions"), one("folder", folder), 180s);
}

QCoro::Task<QJsonObject> EngineClient::earlierVersions()
{
    co_return co_await map(kGet, QStringLiteral("/recovery/versions/items"), std::nullopt, 60s);
}

QCoro::Task<QJsonObject> EngineClient::restoreEarlierVersions(QStringList ids, QString dest)
{
    // The same text-to-number step as in restoreRecovered(), but the ids here belong to the list
    // from earlierVersions(), so the two kinds must not be mixed.
    const QJsonArray numbers = calls::integerIds(ids);
    co_return co_await mapBody(
        kPost, QStringLiteral("/recovery/versions/restore"),
        RequestBody().add(QStringLiteral("ids"), numbers).add(QStringLiteral("dest"), dest), 180s);
}

QCoro::Task<QJsonValue> EngineClient::enableEarlierVersions(QString drive)
{
    co_return co_await send(kPost, QStringLiteral("/recovery/versions/enable"), one("drive", drive));
}

QCoro::Task<QJsonObject> EngineClient::startDriveCheck(QString drive)
{
    // The path says repair although the method is named a check; look for "repair" when following
    // this request to the engine.
    co_return co_await map(kPost, QStringLiteral("/recovery/repair"), one("drive", drive), 180s);
}

QCoro::Task<QJsonObject> EngineClient::checkUsbVirus(QString drive)
{
    co_return co_await map(kPost, QStringLiteral("/recovery/usb-virus/check"), one("drive", drive), 120s);
}

// Does not run checkUsbVirus() first; a caller that wants to know the state of the drive has to
// ask for it itself.
QCoro::Task<QJsonObject> EngineClient::fixUsbVirus(QString drive)
{
    co_return co_await map(kPost, QStringLiteral("/recovery/usb-virus/fix"), one("drive", drive), 300s);
}

QCoro::Task<QJsonObject> EngineClient::repairFile(QString path)
{
    co_return co_await map(kPost, QStringLiteral("/recovery/file-repair"), one("path", path), 120s);
}

} // namespace vantel
