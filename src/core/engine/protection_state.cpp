/*
 * Reduces an engine status to a single protection state and supplies the wording, picture and
 * colour role that go with it. The rules in of() run from the most to the least urgent and stop at
 * the first match, so their order is the priority. The display lookups share one table, read by
 * the enum's value. Nothing is kept between calls.
 */
#include "core/engine/protection_state.h"

#include "core/engine/document_fields.h"
#include "core/engine/engine_status.h"

#include <algorithm>

namespace vantel::protection {

namespace {

constexpr qint64 kStaleAfterMs = 8LL * 24 * 60 * 60 * 1000;

struct Texts
{
    const char *label;
    const char *headline;
    const char *asset;
    ShieldRole role;
    const char *name;
};

const Texts &textsOf(ProtectionState state)
{
    // Rows follow the numeric order of ProtectionState. A new state needs its row at the matching
    // index and a higher upper bound in the clamp below.
    static const Texts table[] = {
        {"Checking", "Checking your protection", "assets/brand/state_protected.png", ShieldRole::Brand, "checking"},
        {"Protected", "You are protected", "assets/brand/state_protected.png", ShieldRole::Success, "protected"},
        {"Needs attention", "Your device needs attention", "assets/brand/state_attention.png", ShieldRole::Warning,
         "attention"},
        {"Threat found", "Threats need your action", "assets/brand/state_threat.png", ShieldRole::Danger, "threat"},
        {"Protection off", "Protection is off", "assets/brand/state_off.png", ShieldRole::Neutral, "off"},
    };
    // A value outside the enum still lands inside the table: 7 would read row 4, the one for Off.
    const int index = std::clamp(static_cast<int>(state), 0, 4);
    return table[index];
}

bool threatPending(const EngineStatus &status)
{
    if (status.threatsOpen() >= 1)
        return true;
    if (!status.lastScan())
        return false;
    const auto &threats = status.lastScan()->threats();
    // Even with no open threats counted, one finding of the last scan without a quarantine id is
    // enough.
    return std::any_of(threats.begin(), threats.end(), [](const Threat &t) { return !t.quarantineId(); });
}

} // namespace

QString label(ProtectionState state)
{
    return QString::fromLatin1(textsOf(state).label);
}

QString headline(ProtectionState state)
{
    return QString::fromLatin1(textsOf(state).headline);
}

QString asset(ProtectionState state)
{
    return QString::fromLatin1(textsOf(state).asset);
}

ShieldRole colorRole(ProtectionState state)
{
    return textsOf(state).role;
}

QString name(ProtectionState state)
{
    return QStringLiteral("ProtectionState.") + QString::fromLatin1(textsOf(state).name);
}

// Neither overload yields Checking; StatusController::state() picks that itself while it has no
// outcome.
ProtectionState of(const std::optional<EngineStatus> &status)
{
    return status ? of(*status) : ProtectionState::Off;
}

ProtectionState of(const EngineStatus &status, const QDateTime &now)
{
    // Tested before the pause, so a paused engine with an open threat shows Threat and not Off.
    if (!status.shieldAlerts().isEmpty() || threatPending(status))
        return ProtectionState::Threat;
    if (status.remoteSession())
        return ProtectionState::Threat;
    if (status.paused())
        return ProtectionState::Off;
    if (!status.realtimeRunning() && !status.shieldRunning())
        return ProtectionState::Off;
    // Both being down has already returned Off, so here exactly one of the two is missing.
    if (!status.realtimeRunning() || !status.shieldRunning())
        return ProtectionState::Attention;
    if (databaseStale(status, now))
        return ProtectionState::Attention;
    return ProtectionState::Protected;
}

bool databaseStale(const EngineStatus &status, const QDateTime &now)
{
    if (status.databaseStale())
        return *status.databaseStale();
    if (!status.lastUpdate())
        return true;
    const std::optional<QDateTime> updated = fields::localTime(*status.lastUpdate());
    if (!updated)
        return true;
    // Exactly 8 days still counts as fresh. An update dated after now gives a negative difference
    // and is fresh too.
    return updated->msecsTo(now) > kStaleAfterMs;
}

} // namespace vantel::protection
