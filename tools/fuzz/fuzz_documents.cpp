// Feeds arbitrary bytes through the JSON reader and every engine document's fromJson. A document may be
// refused with json::TypeError; anything else (a crash, another exception, undefined behaviour) is a finding.

#include "core/engine/document_fields.h"
#include "core/engine/engine_documents.h"
#include "core/engine/engine_status.h"
#include "core/engine/json_value.h"
#include "core/engine/scan_record.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <cstddef>
#include <cstdint>

using namespace vantel;

namespace {

// Fixed so that the extensionActive(kNow) calls judge a given input against the same moment on
// each run, whatever the day.
const QDateTime kNow(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC);

// Runs one constructor; the reader functions touch what the screens read, derived values included.
template <class Document, class Read> void tryDocument(const QJsonObject &object, Read read)
{
    // The read step sits inside the try as well, so a TypeError thrown late, by an accessor,
    // counts as a refusal just like one from fromJson. No other exception type is caught, so it
    // leaves this function and reaches the fuzzer.
    try {
        const Document document = Document::fromJson(object);
        read(document);
    } catch (const json::TypeError &) {
        // A refused document is a correct answer.
    }
}

// Being volatile, the sink keeps the optimiser from dropping the accessor results added to it, and
// with them the calls under test. Only the access matters; the total is not read for its value.
volatile qint64 g_sink = 0;

void readScan(const ScanRecord &scan)
{
    g_sink = g_sink + scan.running() + scan.threats().size() + scan.percent().value_or(0);
    for (const Threat &threat : scan.threats())
        g_sink = g_sink + threat.threatName().size() + threat.explanation().has_value();
}

// Offers the same object to each document type, whatever it was meant to be. Each call has its own
// try block, so one type refusing the object does not keep the later ones from seeing it.
void tryAll(const QJsonObject &object)
{
    tryDocument<EngineStatus>(object, [](const EngineStatus &status) {
        g_sink = g_sink + status.remoteSession() + status.web().extensionActive(kNow) +
                 status.web().extensionActive() + status.guardsWaiting() + status.runningScans().size() +
                 (status.pausedUntil() ? status.pausedUntil()->offsetFromUtc() : 0);
        // A status need not contain a last scan, so the optional is tested before it is
        // dereferenced.
        if (status.lastScan())
            readScan(*status.lastScan());
    });
    tryDocument<WebStatus>(object, [](const WebStatus &web) { g_sink = g_sink + web.extensionActive(kNow); });
    tryDocument<RemoteTool>(object, [](const RemoteTool &tool) { g_sink = g_sink + tool.inSession(); });
    tryDocument<ScanRecord>(object, readScan);
    tryDocument<Threat>(object, [](const Threat &threat) { g_sink = g_sink + threat.path().size(); });
    tryDocument<QuarantineItem>(object,
                                [](const QuarantineItem &item) { g_sink = g_sink + item.id().size(); });
    tryDocument<NetworkApp>(object, [](const NetworkApp &app) { g_sink = g_sink + app.malicious().size(); });
    tryDocument<UrlVerdict>(object,
                            [](const UrlVerdict &verdict) { g_sink = g_sink + verdict.host().size(); });
    tryDocument<DeviceUse>(object, [](const DeviceUse &use) { g_sink = g_sink + use.stopped().has_value(); });
    tryDocument<BrowserExtension>(
        object, [](const BrowserExtension &extension) { g_sink = g_sink + extension.enabled(); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // fromRawData does not copy: the array points into the fuzzer's buffer and is valid only
    // during this call.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));

    // The time reader sees the raw text too.
    g_sink = g_sink + fields::localTime(QString::fromUtf8(bytes)).has_value();

    const std::optional<QJsonValue> value = json::decode(bytes);
    if (!value)
        return 0;
    // Done before the kind is checked, so plain numbers, strings and other values that reach no
    // constructor are still turned into text.
    g_sink = g_sink + json::textOf(*value).size();
    if (value->isObject()) {
        tryAll(value->toObject());
    } else if (value->isArray()) {
        // Goes one level deep: for [{"a":1}, 5, [{}]] tryAll runs once, for the first entry; the
        // number and the inner array are passed over.
        for (const QJsonValue &entry : value->toArray()) {
            if (entry.isObject())
                tryAll(entry.toObject());
        }
    }
    return 0;
}
