#pragma once

#include "core/shield_role.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace vantel {

class EngineStatus;

// The five-valued summary of protection that the title bar, the profile card, the dashboard hero and the
// state shield show. The order gives each value's index.
enum class ProtectionState { Checking = 0, Protected = 1, Attention = 2, Threat = 3, Off = 4 };

namespace protection {
QString label(ProtectionState state);
QString headline(ProtectionState state);
QString asset(ProtectionState state);
ShieldRole colorRole(ProtectionState state);
QString name(ProtectionState state); // "ProtectionState.protected" and so on

// The state a status document stands for; no document reads as off.
ProtectionState of(const std::optional<EngineStatus> &status);
ProtectionState of(const EngineStatus &status, const QDateTime &now = QDateTime::currentDateTime());

// The engine's own word when it gives one; else a last update that is missing, unreadable or more than
// 8 days old.
bool databaseStale(const EngineStatus &status, const QDateTime &now = QDateTime::currentDateTime());
} // namespace protection

} // namespace vantel
