/*
 * Holds what the recovery cards have in common: setting a status with its dot, reading counts and
 * job states from engine answers with a fallback for missing keys, drawing a tinted note box, and
 * wrapping a button's action. The functions keep no state between calls.
 */
#include "features/recovery/drive_tool.h"

#include "core/engine/json_value.h"
#include "kit/widgets/feature_card.h"

#include "kit/widgets/kit_paint.h"
#include "kit/theme/shield_colors.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QPainter>
#include <QPainterPath>

namespace vantel::recovery {

void setStatus(FeatureCard *card, const QString &text, cards::Ink dot)
{
    // The dot gets a resolved colour below; the property keeps which ink it came from.
    card->setProperty("statusInk", int(dot));
    card->setStatus(text);
    card->setDotColor(cards::inkColor(card, dot));
}

QString countText(const QJsonObject &map, const QString &key)
{
    // Null is treated like a missing key, so {"found": null} gives "0".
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

QString jobState(const QJsonObject &job)
{
    const QString state = drives::text(job, QStringLiteral("state"));
    return state.isEmpty() ? QStringLiteral("idle") : state;
}

namespace {
class NoteBox : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 12, 12);
        p.fillPath(shape, kit::faded(ShieldColors::of(this).warning, 0.12));
    }
};
} // namespace

QWidget *noteBox(cards::Text *text)
{
    auto *box = new NoteBox;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(10);
    row->addWidget(new cards::Glyph(QStringLiteral("info"), 20, cards::Ink::Warning), 0, Qt::AlignTop);
    row->addWidget(text, 1);
    return box;
}

QCoro::Task<> pressed(QCoro::Task<bool> action)
{
    // The task is moved into this coroutine's frame, so it lives until the action ends.
    co_await std::move(action);
}

} // namespace vantel::recovery
