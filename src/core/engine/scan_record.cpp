/*
 * Builds scan records and their threats from the engine's JSON, reading the fields through
 * fields::Reader. ScanRecord::fromJson hands each entry of the threat list to Threat::fromJson, so
 * one entry that raises an error stops the whole record from being made.
 */
#include "core/engine/scan_record.h"

#include "core/engine/document_fields.h"

namespace vantel {

using fields::key;

Threat Threat::fromJson(const QJsonObject &json)
{
    const fields::Reader in(json);
    Threat t;
    t.m_path = in.text(key("path"));
    t.m_verdict = in.text(key("verdict"));
    t.m_threatName = in.textOr(key("threat_name"), QStringLiteral("Unknown"));
    t.m_quarantineId = in.maybeText(key("quarantine_id"));
    // The sentence sits one level down, inside the explanation object, so a second Reader is
    // needed to reach it.
    t.m_explanation = fields::Reader(in.objectOr(key("explanation"))).maybeText(key("sentence"));
    return t;
}

ScanRecord ScanRecord::fromJson(const QJsonObject &json)
{
    const fields::Reader in(json);
    ScanRecord r;
    r.m_id = in.text(key("id"));
    r.m_kind = in.text(key("kind"));
    r.m_status = in.text(key("status"));
    r.m_filesScanned = in.integer(key("files_scanned"));
    r.m_threatsFound = in.integer(key("threats_found"));
    r.m_startedAt = in.text(key("started_at"));
    r.m_finishedAt = in.maybeText(key("finished_at"));
    r.m_currentFile = in.maybeText(key("current_file"));
    const QList<QJsonObject> threats = in.objectsOr(key("threats"));
    r.m_threats.reserve(threats.size());
    for (const QJsonObject &entry : threats)
        r.m_threats.append(Threat::fromJson(entry));
    // Held as optionals, so that a scan without a percentage stays distinct from one at 0.
    r.m_percent = in.maybeInteger(key("percent"));
    r.m_secondsLeft = in.maybeInteger(key("seconds_left"));
    r.m_usualSeconds = in.maybeInteger(key("usual_seconds"));
    return r;
}

bool ScanRecord::running() const
{
    // The match is exact and case-sensitive; any other status counts as not running.
    return m_status == QLatin1String("running");
}

} // namespace vantel
