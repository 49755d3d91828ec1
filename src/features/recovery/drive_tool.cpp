#include "features/recovery/drive_tool.h"

#include "core/engine/json_value.h"
#include "kit/widgets/feature_card.h"

#include <QJsonArray>

namespace vantel::recovery {

void setStatus(FeatureCard *card, const QString &text, cards::Ink dot)
{
    card->setProperty("statusInk", int(dot));
    card->setStatus(text);
    card->setDotColor(cards::inkColor(card, dot));
}

QString countText(const QJsonObject &map, const QString &key)
{
    const QJsonValue value = map.value(key);
    if (value.isUndefined() || value.isNull())
        return QStringLiteral("0");
    return json::textOf(value);
}

int listLength(const QJsonObject &map, const QString &key)
{
    const QJsonValue value = map.value(key);
    return value.isArray() ? int(value.toArray().size()) : 0;
}

QCoro::Task<> pressed(QCoro::Task<bool> action)
{
    co_await std::move(action);
}

} // namespace vantel::recovery
