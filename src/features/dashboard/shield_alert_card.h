#pragma once
// The ransomware alert card: each alert of the ransomware shield in plain words (a decoy file was changed, or
// many files were renamed at once), the programs that were busiest at the time, a verdict on how bad it
// looks, and four ways out: scan, restore the damaged files from the shield's safe copies, stop a busy
// program, or clear the alerts as harmless.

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

class QVBoxLayout;

namespace vantel {

class GlassPanel;
class StatusController;

namespace cards {
class ActionRunner;
class ActionButton;
class Glyph;
class Text;
enum class Ink;
} // namespace cards

class ShieldAlertCard : public QWidget
{
    Q_OBJECT
public:
    // The card follows the controller's status (its shield alerts, in the engine's order) and refreshes it
    // after every successful action. onScan runs the "Scan my Mac" button.
    ShieldAlertCard(StatusController *controller, std::function<void()> onScan, QWidget *parent = nullptr);
    ~ShieldAlertCard() override;

    // Sets the alerts shown (the card does this itself on every status change). The restorable count is asked
    // again when the number of alerts changes.
    void setAlerts(const QList<QJsonObject> &alerts);
    const QList<QJsonObject> &alerts() const { return m_alerts; }
    bool present() const { return !m_alerts.isEmpty(); }

    // Asks the engine how many files can be restored; a failure counts as none.
    QCoro::Task<> count();
    // Asks the restorable count again.
    void reload();

    // The three confirmed actions.
    QCoro::Task<> stop(QString name);
    QCoro::Task<> dismiss();
    QCoro::Task<> restore();

    const std::optional<qint64> &restorable() const { return m_restorable; }
    bool busy() const { return m_busy.has_value(); }
    const QSet<QString> &open() const { return m_open; }
    void setOpen(const QString &key, bool open);

    // What the card shows.
    bool anySuspect() const;
    bool harmless() const;
    QString verdict() const;
    cards::Ink verdictInk() const;
    static QString keyOf(const QJsonObject &alert);
    static bool decoy(const QJsonObject &alert);
    static QString folderOf(const QString &path);
    static QString titleOf(const QJsonObject &alert);
    static QString explanationOf(const QJsonObject &alert);
    // The program line and its ink.
    static QString programLineOf(const QJsonObject &alert);
    static cards::Ink programInkOf(const QJsonObject &alert);
    // The date and time of the "When" row.
    static QString stamp(const QString &text);
    // The value of a "Program" row.
    static QString programRow(const QJsonObject &suspect);
    static QString filesWord(qint64 n);

    cards::ActionButton *scanButton() const { return m_scan; }
    cards::ActionButton *restoreButton() const { return m_restore; }
    cards::ActionButton *dismissButton() const { return m_dismiss; }
    QList<cards::ActionButton *> stopButtons() const { return m_stopButtons; }

signals:
    // After every restorable answer that was applied.
    void counted();

private:
    QCoro::Task<> act(QString marker, std::function<QCoro::Task<>()> action, QString message);
    void follow();
    void rebuildAlerts();
    void syncVerdict();
    void syncButtons();
    QWidget *makeAlert(const QJsonObject &alert);
    QWidget *makeDetails(const QJsonObject &alert);

    QPointer<StatusController> m_controller;
    QPointer<EngineClient> m_client;
    std::function<void()> m_onScan;
    QList<QJsonObject> m_alerts;
    qsizetype m_countedFor = -1;
    std::optional<qint64> m_restorable;
    std::optional<QString> m_busy;
    cards::ActionRunner *m_runner = nullptr;
    QSet<QString> m_open;
    quint64 m_issued = 0;
    quint64 m_applied = 0;

    GlassPanel *m_panel;
    QVBoxLayout *m_blocks;
    QWidget *m_verdictBox;
    cards::Glyph *m_verdictIcon;
    cards::Text *m_verdict;
    cards::ActionButton *m_scan;
    cards::ActionButton *m_restore;
    cards::ActionButton *m_dismiss;
    QList<cards::ActionButton *> m_stopButtons;
};

} // namespace vantel
