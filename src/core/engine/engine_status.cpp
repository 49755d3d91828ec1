/*
 * Turns the engine's status document into one EngineStatus, with WebStatus and RemoteTool parsing
 * their own parts. EngineStatus::fromJson() opens a reader for each section, and optional sections
 * fall back to an empty object, so their fields take their own fallbacks in turn. Two questions
 * are answered later from the stored values: whether the browser extension is active and whether a
 * remote session is open.
 */
#include "core/engine/engine_status.h"

#include "core/engine/document_fields.h"
#include "core/engine/json_value.h"

#include <limits>

namespace vantel {

using fields::key;

namespace {
// 72 hours come to 259,200,000 ms, the unit msecsTo() returns.
constexpr qint64 kActiveWindowMs = 72LL * 60 * 60 * 1000;

// Adds two counts without running past the largest one.
qint64 addCounts(qint64 a, qint64 b)
{
    qint64 sum = 0;
    // Plain signed overflow is undefined in C++, so the builtin reports it instead. A sum can only
    // overflow when both counts have the same sign, so the sign of a alone picks the limit: the
    // largest qint64 plus 1 stays the largest qint64.
    if (__builtin_add_overflow(a, b, &sum))
        return a < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    return sum;
}
} // namespace

WebStatus WebStatus::fromJson(const QJsonObject &json)
{
    const fields::Reader in(json);
    WebStatus w;
    w.m_enabled = in.flagOr(key("enabled"), false);
    w.m_domains = in.integerOr(key("domains"), 0);
    w.m_urls = in.integerOr(key("urls"), 0);
    w.m_badIps = in.integerOr(key("bad_ips"), 0);
    w.m_blockedToday = in.integerOr(key("blocked_today"), 0);
    // Stored as text and turned into a time only in extensionActive(), so a text that is no valid
    // time does not fail the whole document here.
    w.m_extensionSeen = in.maybeText(key("extension_seen"));
    in.maybeText(key("last_update"));
    return w;
}

bool WebStatus::extensionActive(const QDateTime &now) const
{
    if (!m_extensionSeen)
        return false;
    const std::optional<QDateTime> seen = fields::localTime(*m_extensionSeen);
    if (!seen)
        return false;
    // The limit itself is excluded: 71 hours give 255,600,000 ms and count as active, exactly 72
    // hours do not. A time ahead of now gives a negative distance, which also passes.
    return seen->msecsTo(now) < kActiveWindowMs;
}

RemoteTool RemoteTool::fromJson(const QJsonObject &json)
{
    const fields::Reader in(json);
    RemoteTool t;
    t.m_pid = in.integer(key("pid"));
    t.m_name = in.text(key("name"));
    t.m_peers = in.textsOr(key("peers"));
    in.maybeText(key("process"));
    return t;
}

EngineStatus EngineStatus::fromJson(const QJsonObject &json)
{
    const fields::Reader in(json);
    EngineStatus s;
    s.m_version = in.text(key("version"));
    s.m_signatures = in.integer(key("signatures"));
    s.m_yaraRules = in.integerOr(key("yara_rules"), 0);
    // Read without keeping the result, like yara_forge_version below; neither has a member.
    in.flag(key("yara_enabled"));
    in.maybeText(key("yara_forge_version"));

    // Unlike the sections after it, this one is read with object() and has no fallback.
    const fields::Reader realtime(in.object(key("realtime")));
    s.m_realtimeRunning = realtime.flag(key("running"));
    s.m_realtimePaths = realtime.texts(key("paths"));
    s.m_usbAutoscan = in.flagOr(key("usb_autoscan"), false);

    const fields::Reader shield(in.objectOr(key("ransomware_shield")));
    s.m_shieldRunning = shield.flagOr(key("running"), false);
    s.m_shieldFolders = shield.textsOr(key("folders"));
    s.m_shieldAlerts = shield.objectsOr(key("alerts"));

    const fields::Reader schedule(in.objectOr(key("schedule")));
    s.m_nextScan = schedule.maybeText(key("next_scan"));
    schedule.maybeText(key("next_update"));

    // Without a "web" section this parses an empty object: protection off, counts at 0 and no
    // extension seen.
    s.m_web = WebStatus::fromJson(in.objectOr(key("web")));

    const fields::Reader pause(in.objectOr(key("pause")));
    s.m_paused = pause.flagOr(key("paused"), false);
    s.m_pausedUntil = pause.time(key("until"));

    const fields::Reader remote(in.objectOr(key("remote_access")));
    const QList<QJsonObject> tools = remote.objectsOr(key("tools"));
    s.m_remoteTools.reserve(tools.size());
    for (const QJsonObject &tool : tools)
        s.m_remoteTools.append(RemoteTool::fromJson(tool));

    const fields::Reader rollback(in.objectOr(key("rollback")));
    s.m_rollbackFiles = rollback.integerOr(key("files"), 0);
    s.m_rollbackBytes = rollback.integerOr(key("bytes"), 0);
    s.m_rollbackRunning = rollback.flagOr(key("running"), false);
    s.m_lastAttack = rollback.time(key("last_attack"));

    const fields::Reader home(in.objectOr(key("home")));
    s.m_homeDevices = home.integerOr(key("devices"), 0);
    s.m_homeIssues = home.integerOr(key("issues"), 0);
    s.m_homeAsk = home.maybeText(key("ask"));

    s.m_quarantineCount = in.integer(key("quarantine_count"));
    s.m_dnd = in.objectOr(key("dnd"));
    s.m_threatsOpen = in.integerOr(key("threats_open"), 0);

    // A scan entry without an id names no scan anyone could follow: it is left out rather than listed as
    // "null".
    for (const QJsonObject &scan : in.objectsOr(key("running_scans"))) {
        // value() gives Undefined for a missing key and Null for an explicit null, so both have to
        // be tested.
        const QJsonValue id = scan.value(key("id"));
        if (!id.isNull() && !id.isUndefined())
            s.m_runningScans.append(json::textOf(id));
    }

    s.m_lastUpdate = in.maybeText(key("last_update"));
    s.m_databaseStale = in.maybeFlag(key("database_stale"));
    // The has() test comes first because object() takes no fallback; without the key, m_lastScan
    // stays empty.
    if (in.has(key("last_scan")))
        s.m_lastScan = ScanRecord::fromJson(in.object(key("last_scan")));

    // Either guard may be missing and then counts as 0: 2 prompts in one and no section for the
    // other give 2.
    const qint64 credentialWaiting =
        fields::Reader(in.objectOr(key("credential_guard"))).integerOr(key("waiting"), 0);
    const qint64 blockerWaiting =
        fields::Reader(in.objectOr(key("attack_blocker"))).integerOr(key("waiting"), 0);
    s.m_guardsWaiting = addCounts(credentialWaiting, blockerWaiting);
    return s;
}

bool EngineStatus::remoteSession() const
{
    for (const RemoteTool &tool : m_remoteTools) {
        // One tool with at least one peer is enough; a tool that merely runs does not count.
        if (tool.inSession())
            return true;
    }
    return false;
}

} // namespace vantel
