/*
 * Each fromJson() wraps its JSON object in a fields::Reader, copies the wanted fields into a
 * default-built value and returns it. Construction is private, so parsing is how outside code gets
 * a fresh value, and the setters' absence leaves it read-only apart from assignment. Fields read
 * through an "Or" or "maybe" call are the ones the engine may leave out.
 */
#include "core/engine/engine_documents.h"

#include "core/engine/document_fields.h"

namespace vantel {

using fields::key;

QuarantineItem QuarantineItem::fromJson(const QJsonObject &json)
{
    const fields::Reader in(json);
    QuarantineItem q;
    q.m_id = in.text(key("id"));
    q.m_originalPath = in.text(key("original_path"));
    q.m_threatName = in.text(key("threat_name"));
    q.m_quarantinedAt = in.text(key("quarantined_at"));
    // The result is dropped on purpose: no getter offers the size, and the read counts only as a
    // check of the field.
    in.integer(key("size"));
    return q;
}

NetworkApp NetworkApp::fromJson(const QJsonObject &json)
{
    const fields::Reader in(json);
    NetworkApp a;
    a.m_name = in.text(key("name"));
    a.m_connections = in.integer(key("connections"));
    a.m_remotes = in.texts(key("remotes"));
    a.m_malicious = in.texts(key("malicious"));
    // Both results are dropped here as well, so pid and exe never reach the interface.
    in.maybeInteger(key("pid"));
    in.maybeText(key("exe"));
    return a;
}

UrlVerdict UrlVerdict::fromJson(const QJsonObject &json)
{
    const fields::Reader in(json);
    UrlVerdict v;
    v.m_host = in.textOr(key("host"), QString());
    v.m_verdict = in.text(key("verdict"));
    v.m_reason = in.textOr(key("reason"), QString());
    in.maybeText(key("category"));
    return v;
}

DeviceUse DeviceUse::fromJson(const QJsonObject &json)
{
    const fields::Reader in(json);
    DeviceUse u;
    u.m_device = in.text(key("device"));
    u.m_app = in.text(key("app"));
    u.m_started = in.time(key("started"));
    u.m_stopped = in.time(key("stopped"));
    in.maybeText(key("path"));
    return u;
}

BrowserExtension BrowserExtension::fromJson(const QJsonObject &json)
{
    const fields::Reader in(json);
    BrowserExtension e;
    e.m_browser = in.text(key("browser"));
    e.m_profile = in.textOr(key("profile"), QString());
    e.m_id = in.text(key("id"));
    e.m_name = in.text(key("name"));
    // These fallbacks repeat the member initialisers in the header; change both together.
    e.m_enabled = in.flagOr(key("enabled"), true);
    e.m_fromStore = in.flagOr(key("from_store"), false);
    e.m_abilities = in.textsOr(key("abilities"));
    // The fallback is a real word, so callers get "limited" here and "low" for the risk instead of
    // an empty text.
    e.m_access = in.textOr(key("access"), QStringLiteral("limited"));
    e.m_risk = in.textOr(key("risk"), QStringLiteral("low"));
    e.m_ownExtension = in.flagOr(key("vantel"), false);
    return e;
}

} // namespace vantel
