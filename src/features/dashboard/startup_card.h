#pragma once
// The card of new and changed startup items: what the engine saw set up to start with the computer, each with
// Keep and Remove. It takes no room while there is nothing to decide, and checks again every 30 seconds while
// it is shown.

#include "core/engine/engine_client.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QTimer;
class QVBoxLayout;

namespace vantel {

class GlassPanel;
class StatusController;

namespace cards {
class ActionRunner;
class ShownPoll;
class FirstLoad;
class ActionButton;
class IconTile;
class Spinner;
class Text;
} // namespace cards

class StartupCard : public QWidget
{
    Q_OBJECT
public:
    explicit StartupCard(StatusController *controller, QWidget *parent = nullptr);
    ~StartupCard() override;

    // Reads the reports; the newest request's answer wins. Engine errors keep the list on show.
    QCoro::Task<> load();
    // load() without waiting for it.
    void reload();
    // Keeps or removes the item of a report ("item" map), then reloads.
    QCoro::Task<> decide(QJsonObject item, bool remove);

    const QList<QJsonObject> &recent() const { return m_recent; }
    const QSet<QString> &deciding() const { return m_deciding; }
    // There is something to decide (otherwise the card takes no room).
    bool present() const { return !m_recent.isEmpty(); }

    // The heading as shown, and the row widgets of an item id (tests and screens read them).
    QString title() const;
    cards::IconTile *headingTile() const { return m_tile; }
    QWidget *rowOf(const QString &id) const;

    // The poll runs while the card is shown; a tick is skipped while a load is outstanding.
    void setPollInterval(Ms interval);
    bool polling() const;
    static constexpr Ms kPollInterval = std::chrono::seconds(30);

    static QString platformWord() { return QStringLiteral("Mac"); }

signals:
    // After every answer that was applied.
    void loaded();
    void presentChanged(bool present);

private:
    struct Row
    {
        QWidget *widget = nullptr;
        QWidget *buttons = nullptr;
        cards::Spinner *spinner = nullptr;
    };
    void apply(QList<QJsonObject> recent);
    void rebuildRows();
    void syncDeciding();
    Row makeRow(const QJsonObject &report);

    QPointer<StatusController> m_controller;
    QPointer<EngineClient> m_client;
    QList<QJsonObject> m_recent;
    cards::ActionRunner *m_runner = nullptr;
    QSet<QString> m_deciding; // the ids whose decision runs
    cards::ShownPoll *m_poll;
    cards::FirstLoad *m_firstLoad;
    int m_loading = 0;
    quint64 m_issued = 0;
    quint64 m_applied = 0;

    GlassPanel *m_panel;
    cards::IconTile *m_tile;
    cards::Text *m_title;
    QVBoxLayout *m_rows;
    QHash<QString, Row> m_rowOf;
};

} // namespace vantel
