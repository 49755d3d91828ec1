#pragma once
// What the performance cards share: loose reading of the engine's maps (a missing key takes its default), the
// role colours as inks, and the delays the tests shorten.

#include "core/engine/json_value.h"
#include "kit/page/card_kit.h"

#include <QColor>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QWidget>

#include <chrono>

namespace vantel::performance {

using namespace std::chrono_literals;

// The text under a key; empty when the key is missing or null.
inline QString textIn(const QJsonObject &map, const QString &key)
{
    const QJsonValue v = map.value(key);
    return v.isUndefined() || v.isNull() ? QString() : json::textOf(v);
}

// The number under a key; the fallback when it is missing or not a number.
inline double numberIn(const QJsonObject &map, const QString &key, double fallback = 0)
{
    const QJsonValue v = map.value(key);
    return v.isDouble() ? v.toDouble() : fallback;
}

// Only an explicit true counts.
inline bool isTrue(const QJsonObject &map, const QString &key)
{
    return map.value(key).toBool(false);
}

// A settings change of one key (built outside coroutines: brace lists of literals upset GCC's coroutines).
inline QJsonObject oneSetting(const QString &key, const QJsonValue &value)
{
    QJsonObject change;
    change.insert(key, value);
    return change;
}

} // namespace vantel::performance
