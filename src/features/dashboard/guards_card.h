#pragma once
// Behaviour protection: the engine's two behaviour guards (Credential Guard and Attack Blocker) with their
// switches, the switch of automatic blocking, and the five newest things the guards caught, with Allow and
// Remove for those that wait for the person. The guard document is read again every 4 seconds while the card
// is shown.

#include "core/engine/engine_client.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QBoxLayout;
class QTimer;
class QVBoxLayout;

namespace vantel {

class GlassPanel;
class StatusController;
class VantelSwitch;

namespace cards {
class ActionRunner;
class ShownPoll;
class ActionButton;
class Text;
} // namespace cards

class GuardTile;

class GuardsCard : public QWidget
{
    Q_OBJECT
public:
    explicit GuardsCard(StatusController *controller, QWidget *parent = nullptr);
    ~GuardsCard() override;

    // One caught entry with the guard it belongs to: "credential" or "attack".
    struct Entry
    {
        QString kind;
        QJsonObject entry;
        bool operator==(const Entry &) const = default;
    };

    // Reads the guard document and the settings together and keeps both when both arrive.
    QCoro::Task<> load();
    void reload();
    // The poll: the guard document alone, or everything while the settings are still missing.
    QCoro::Task<> pollGuards();
    // The actions of the card.
    QCoro::Task<> setSwitch(QString key, bool value);
    QCoro::Task<> decide(Entry entry, bool remove);
    QCoro::Task<> clear();

    const std::optional<QJsonObject> &guards() const { return m_guards; }
    const std::optional<QJsonObject> &settings() const { return m_settings; }
    const std::optional<QString> &busyMarker() const { return m_busy; }
    bool present() const { return m_guards && m_settings; }
    // A switch of the settings; on when missing.
    bool setting(const QString &key) const;
    // The five newest entries, newest first.
    QList<Entry> recent() const;

    static QString listOf(const QStringList &names);
    static QString rowTitle(const Entry &entry);
    static QString rowDetail(const Entry &entry);
    static QString stateLabel(const QString &action);
    // The second line of a row: state, time (local) and detail.
    static QString rowLine(const Entry &entry);
    static bool decidable(const Entry &entry);

    QString credentialStatus() const;
    QString attackStatus() const;
    VantelSwitch *autoBlockSwitch() const { return m_autoBlock; }
    GuardTile *credentialTile() const { return m_credential; }
    GuardTile *attackTile() const { return m_attack; }
    cards::ActionButton *clearButton() const { return m_clear; }
    bool sideBySide() const { return m_sideBySide; }

    void setPollInterval(Ms interval);
    bool polling() const;
    static constexpr Ms kPollInterval = std::chrono::seconds(4);

signals:
    void loaded();
    void presentChanged(bool present);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> run(QString marker, std::function<QCoro::Task<>()> job, QString message);
    void applyGuards(QJsonObject guards, quint64 ticket);
    void refresh();
    void rebuildRows();
    void syncBusy();
    void arrange();

    QPointer<StatusController> m_controller;
    QPointer<EngineClient> m_client;
    std::optional<QJsonObject> m_guards;
    std::optional<QJsonObject> m_settings;
    std::optional<QString> m_busy;
    cards::ActionRunner *m_runner = nullptr;
    cards::ShownPoll *m_poll;
    bool m_polling = false;
    quint64 m_issued = 0;
    quint64 m_applied = 0;
    QList<Entry> m_shownRows;
    bool m_sideBySide = false;

    GlassPanel *m_panel;
    VantelSwitch *m_autoBlock;
    QBoxLayout *m_tiles;
    GuardTile *m_credential;
    GuardTile *m_attack;
    QWidget *m_recentBox;
    cards::ActionButton *m_clear;
    QVBoxLayout *m_rows;
    QList<cards::ActionButton *> m_rowButtons;
};

// One guard's tile: its icon on the brand gradient (or greyed when its switch is off), title, switch,
// description and the status line with its dot.
class GuardTile : public QWidget
{
    Q_OBJECT
public:
    GuardTile(const QString &icon, const QString &title, const QString &description,
              QWidget *parent = nullptr);

    void setState(bool on, const QString &status);
    void setOnChanged(std::function<void(bool)> onChanged);
    VantelSwitch *toggle() const { return m_switch; }
    QString status() const;
    bool on() const { return m_on; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    bool m_on = true;
    QWidget *m_tile;
    VantelSwitch *m_switch;
    QWidget *m_dot;
    cards::Text *m_status;
};

} // namespace vantel
