#pragma once
// Two blocks of the Protection page: the banner of open threats and the strip of four facts.

#include "core/engine/engine_status.h"
#include "kit/widgets/glass_panel.h"

#include <QList>
#include <QString>

#include <functional>

class QGridLayout;

namespace vantel {

namespace cards {
class ActionButton;
class Text;
} // namespace cards

// The banner of open threats: a click anywhere on it, or on "Review threats", opens the Threats page.
class ThreatsBanner : public GlassPanel
{
    Q_OBJECT
public:
    explicit ThreatsBanner(std::function<void(int page)> onOpen, QWidget *parent = nullptr);
    void setCount(qint64 count);
    static QString titleFor(qint64 count);
    cards::Text *titleLabel() const { return m_title; }
    cards::ActionButton *reviewButton() const { return m_review; }

private:
    cards::Text *m_title;
    cards::ActionButton *m_review;
};

// The strip of four facts: last scan, database, quarantine, next scan. Four columns from 720 px, else two.
class FactsStrip : public GlassPanel
{
    Q_OBJECT
public:
    struct Fact
    {
        QString label;
        QString icon;
        QString value;
        QString second; // empty: no second line
    };

    explicit FactsStrip(QWidget *parent = nullptr);
    void setStatus(const EngineStatus &status);
    static QList<Fact> factsOf(const EngineStatus &status, const QDateTime &now = QDateTime::currentDateTime());
    int columns() const { return m_columns; }
    QString valueText(int cell) const;
    QString secondText(int cell) const;

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    void arrange();
    struct Cell
    {
        QWidget *widget = nullptr;
        cards::Text *label = nullptr;
        cards::Text *value = nullptr;
        cards::Text *second = nullptr;
        QWidget *icon = nullptr;
    };
    QList<Cell> m_cells;
    QGridLayout *m_grid;
    int m_columns = 0;
};

} // namespace vantel
