#pragma once
// The Threats page: the threats the engine found that wait for the person's decision, with actions on one, on
// the ticked ones or on all of them (fix into quarantine, ignore, trust, delete, check again, exclude a
// folder or a detection name); below them the trusted files, the entries behaviour protection blocked and the
// threats already dealt with. The page holds nothing beyond the engine's latest lists: it reads them when it
// is made and after each of its actions.

#include "features/threats/threat_rows.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace vantel {

namespace cards {
class ActionRunner;
}

class EngineClient;
class StatusController;
class ShieldGuard;

class ThreatsPage : public QWidget
{
    Q_OBJECT
public:
    // The page reaches the engine through the controller's client and refreshes the controller where
    // protection may have changed.
    explicit ThreatsPage(StatusController *status, QWidget *parent = nullptr);
    ~ThreatsPage() override;

    // Reads the open threats, the history and the trusted files together, then the guard document.
    QCoro::Task<> load();
    // Runs one action ("quarantine", "ignore", "allow", "delete") on the threats, one request each.
    // fromRow: the id of the row whose button started it (its button shows the work), empty for the header.
    QCoro::Task<> apply(QList<QJsonObject> threats, QString action, QString fromRow = {});
    // The header's bulk targets: the chosen open threats in list order, else all open threats.
    QList<QJsonObject> targets() const;
    QCoro::Task<> checkAgain();
    // how: "folder" or "threat".
    QCoro::Task<> exclude(QJsonObject threat, QString how);
    QCoro::Task<> untrust(QString sha256, QString title);
    QCoro::Task<> clearBlocked();
    QCoro::Task<> clearHistory();

    // Sets the chosen ids as the header's tick box would: empties them when all are chosen, else chooses all.
    void tapAll();
    void choose(const QString &id, bool chosen);
    void toggleDetails(const QString &id);

    // What the page holds.
    const std::optional<QList<QJsonObject>> &openThreats() const { return m_threats; }
    const QList<QJsonObject> &history() const { return m_history; }
    const QList<QJsonObject> &trusted() const { return m_trusted; }
    const QList<threats::Blocked> &blocked() const { return m_blocked; }
    const QStringList &chosen() const { return m_chosen; }
    bool busy() const { return m_busy; }
    bool checking() const { return m_checking; }
    const std::optional<QString> &loadError() const { return m_loadError; }

    // What the page shows.
    static constexpr int kHistoryRows = 30;
    bool loadingShown() const;
    // The load error in the middle with its "Try again" button; empty when not shown.
    QString centreMessage() const;
    cards::ActionButton *retryButton() const { return m_retry; }
    bool allClearShown() const;
    QString headerTitle() const;
    QString headerLine() const;
    QStringList statTexts() const;
    threats::TickBox *allTick() const { return m_allTick; }
    cards::ActionButton *fixAllButton() const { return m_fixAll; }
    cards::ActionButton *ignoreAllButton() const { return m_ignoreAll; }
    cards::ActionButton *checkButton() const { return m_check; }
    QList<threats::ThreatRow *> rows() const;
    QList<threats::TrustedRow *> trustedRows() const;
    QList<threats::ListLine *> blockedRows() const;
    QList<threats::ListLine *> historyRows() const;
    bool trustedShown() const;
    bool blockedShown() const;
    bool historyShown() const;
    cards::ActionButton *clearBlockedButton() const { return m_clearBlocked; }
    cards::ActionButton *clearHistoryButton() const { return m_clearHistory; }
    QScrollArea *scrollArea() const { return m_scroll; }
    ShieldGuard *guard() const { return m_guard; }

signals:
    // A load ended, whether or not it brought new lists.
    void loaded();

private:
    EngineClient *client() const;
    QCoro::Task<> refreshStatus();
    QCoro::Task<bool> confirm(QString title, QString body, QString action, bool danger = false);
    void sync();
    void syncHeader();
    void syncRows();
    void syncSections();
    QWidget *buildHeader();
    QWidget *section(const QString &heading, const QString &note, cards::ActionButton *action,
                     QVBoxLayout **list, bool panel);

    // Empties one of the engine's lists; the toast counts the entries cleared.
    QCoro::Task<> clearList(std::function<QCoro::Task<qint64>()> call, QString one, QString many);
    QPointer<StatusController> m_status;
    cards::ActionRunner *m_runner = nullptr;
    std::optional<QList<QJsonObject>> m_threats;
    QList<QJsonObject> m_history;
    QList<QJsonObject> m_trusted;
    QList<threats::Blocked> m_blocked;
    QStringList m_chosen;
    QSet<QString> m_unfolded;
    bool m_busy = false;
    bool m_checking = false;
    QString m_runningAction;
    QString m_runningRow;
    std::optional<QString> m_loadError;

    QScrollArea *m_scroll;
    QWidget *m_centre;
    cards::Spinner *m_spinner;
    cards::Text *m_centreText;
    cards::ActionButton *m_retry;
    QWidget *m_content;

    QWidget *m_allClear;
    ShieldGuard *m_guard = nullptr;
    threats::StatChip *m_stopped;
    threats::StatChip *m_trustedChip;
    QWidget *m_openHeader;
    threats::TickBox *m_allTick;
    cards::Text *m_title;
    cards::Text *m_line;
    cards::ActionButton *m_fixAll;
    cards::ActionButton *m_ignoreAll;
    cards::ActionButton *m_check;

    QVBoxLayout *m_rowList;
    QHash<QString, threats::ThreatRow *> m_rows;
    QList<threats::ThreatRow *> m_rowOrder;

    QList<QJsonObject> m_shownTrusted;
    QList<QJsonObject> m_shownBlocked;
    QList<QJsonObject> m_shownHistory;
    QWidget *m_trustedBox;
    QVBoxLayout *m_trustedList;
    QWidget *m_blockedBox;
    QVBoxLayout *m_blockedList;
    cards::ActionButton *m_clearBlocked;
    QWidget *m_historyBox;
    QVBoxLayout *m_historyList;
    cards::ActionButton *m_clearHistory;
};

} // namespace vantel
