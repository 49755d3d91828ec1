// Engine calls whose answers are read as typed documents.

#include "core/engine/engine_calls_support.h"
#include "core/engine/engine_client.h"

namespace vantel {

using calls::kGet;
using calls::kPost;
using calls::kPut;
using calls::kDelete;
using calls::one;

namespace {

// The list under a key of an answer: an array, or missing for none.
QJsonArray listUnder(const QJsonValue &answer, const char *key)
{
    // toObject() on another kind gives an empty object, so without this check a wrong answer would
    // pass for one without the key and come out as an empty list.
    if (!answer.isObject())
        throw calls::notUnderstood();
    // value() gives undefined for a missing key, which is distinct from null; both count as no
    // entries on the next line.
    const QJsonValue value = answer.toObject().value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return {};
    // toArray() would likewise turn text or a number into an empty array, hiding the mistake from
    // the user.
    if (!value.isArray())
        throw calls::notUnderstood();
    return value.toArray();
}

} // namespace

QCoro::Task<EngineStatus> EngineClient::status()
{
    // The request itself is left to statusJson(); this method adds only the typed reading.
    const QJsonObject document = co_await statusJson();
    co_return parsed<EngineStatus>(document, &EngineStatus::fromJson);
}

QCoro::Task<ScanRecord> EngineClient::startScan(QString kind, QStringList paths)
{
    // sendBody() hands the answer over as a plain JSON value, and parsed() then builds the record
    // from it with fromJson.
    const QJsonValue answer = co_await sendBody(kPost, QStringLiteral("/scans"),
                                                RequestBody()
                                                    .add(QStringLiteral("kind"), kind)
                                                    .add(QStringLiteral("paths"), calls::textArray(paths)));
    co_return parsed<ScanRecord>(answer, &ScanRecord::fromJson);
}

// Gives the same type as startScan(), so a caller can replace the record it holds with a newer one
// by asking again with its id.
QCoro::Task<ScanRecord> EngineClient::scan(QString id)
{
    const QJsonValue answer = co_await send(kGet, QStringLiteral("/scans/") + detail::pathSegment(id));
    co_return parsed<ScanRecord>(answer, &ScanRecord::fromJson);
}

QCoro::Task<QList<ScanRecord>> EngineClient::history()
{
    // GET on the path to which startScan() posts; the answer is a bare list.
    co_return parsedList<ScanRecord>(co_await list(QStringLiteral("/scans")));
}

QCoro::Task<QList<QuarantineItem>> EngineClient::quarantine()
{
    co_return parsedList<QuarantineItem>(co_await list(QStringLiteral("/quarantine")));
}

QCoro::Task<QList<NetworkApp>> EngineClient::connections()
{
    co_return parsedList<NetworkApp>(co_await list(QStringLiteral("/network/connections")));
}

QCoro::Task<UrlVerdict> EngineClient::checkUrl(QString url)
{
    const QJsonValue answer = co_await send(kPost, QStringLiteral("/web/check"), one("url", url));
    co_return parsed<UrlVerdict>(answer, &UrlVerdict::fromJson);
}

QCoro::Task<QList<RemoteTool>> EngineClient::remoteTools()
{
    // send() is used instead of list() because the array sits inside an object, under "tools";
    // listUnder() takes it out and accepts a missing or null key as no tools.
    const QJsonValue answer = co_await send(kGet, QStringLiteral("/guard/remote"));
    co_return parsedList<RemoteTool>(listUnder(answer, "tools"));
}

QCoro::Task<QList<DeviceUse>> EngineClient::deviceUse()
{
    // Wrapped in the same way as remoteTools(), with the entries under "uses".
    const QJsonValue answer = co_await send(kGet, QStringLiteral("/guard/privacy"));
    co_return parsedList<DeviceUse>(listUnder(answer, "uses"));
}

QCoro::Task<QList<BrowserExtension>> EngineClient::browserExtensions()
{
    co_return parsedList<BrowserExtension>(co_await list(QStringLiteral("/guard/extensions")));
}

} // namespace vantel
