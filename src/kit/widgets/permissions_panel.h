#pragma once
// The permissions the engine needs, each with its state, and the way to turn a missing one on: the engine asks
// the system itself when it can, otherwise the matching page of the system settings opens.

#include "core/engine/engine_client.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QPushButton;
class QTimer;

namespace vantel {

class StatusController;

namespace kit {
class Tween;
}

namespace cards {
class FirstLoad;
}

class PermissionsPanel : public QWidget
{
    Q_OBJECT
public:
    // keys: only these permissions (none: all). slim: a warning box listing only those not granted (nothing at
    // all when every one is granted); otherwise every permission as a row with its state.
    PermissionsPanel(EngineClient *client, std::optional<QSet<QString>> keys, bool slim,
                     std::function<void()> onChanged = {}, QWidget *parent = nullptr);
    ~PermissionsPanel() override;

    // The first clause of a "why" text, at most 70 UTF-16 units (else 67 and "…", never splitting a pair).
    static QString shortWhy(const QString &why);
    // "key=status" of every row, joined with ",".
    static QString signature(const QList<QJsonObject> &rows);
    // A row's value as text ("null" when missing).
    static QString field(const QJsonObject &row, const QString &key);
    static bool canAsk(const QJsonObject &row);

    // Reloads the list; the newest of overlapping loads wins. Engine errors keep the rows as they are.
    QCoro::Task<> load();
    // A first load that fails (the engine not up yet) is tried again as soon as this controller next reaches
    // the engine.
    void setStatusController(StatusController *status);
    // The action of "Turn on" and "Open Settings".
    QCoro::Task<> turnOn(QJsonObject row);

    const std::optional<QList<QJsonObject>> &rows() const { return m_rows; }
    // The rows drawn: in the slim form only those not allowed.
    QList<QJsonObject> shownRows() const;
    bool slim() const { return m_slim; }
    // The reload after "Turn on": every interval, 31 reloads in all (tests shorten the interval).
    void setReloadInterval(int ms);
    bool reloading() const;
    int reloadTicks() const { return m_ticks; }
    // The action buttons in row order.
    QList<QPushButton *> buttons() const;
    // Whether the slim box is entering.
    bool entering() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    // After every applied answer (tests wait on it).
    void loaded();

protected:
    void resizeEvent(QResizeEvent *) override;
    void changeEvent(QEvent *) override;
    bool event(QEvent *event) override;

private:
    void redraw();
    void place();
    void startReloads();
    QWidget *buildSlim(const QList<QJsonObject> &rows);
    QWidget *buildFull(const QList<QJsonObject> &rows);
    QPushButton *actionButton(const QJsonObject &row, QWidget *parent);

    QPointer<EngineClient> m_client;
    std::optional<QSet<QString>> m_keys;
    bool m_slim;
    std::function<void()> m_onChanged;
    std::optional<QList<QJsonObject>> m_rows;
    QList<QJsonObject> m_drawn;
    bool m_hasDrawn = false;
    QWidget *m_content = nullptr;
    QTimer *m_reload;
    int m_ticks = 0;
    quint64 m_started = 0; // loads started
    quint64 m_applied = 0; // the newest load whose answer was applied
    kit::Tween *m_entry;
    cards::FirstLoad *m_firstLoad;
};

} // namespace vantel
