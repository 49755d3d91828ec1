#pragma once
// The apps the engine reports as out of date, with those whose update closes security holes marked; updates
// start one app after another and the engine's update jobs are followed until they end, with a toast for
// each.

#include "core/engine/engine_client.h"
#include "kit/page/card_kit.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QVBoxLayout;

namespace vantel {

class FeatureCard;

namespace cards {
class ActionRunner;
class JobFollower;
class SweepBar;
} // namespace cards

class AppUpdaterCard : public QWidget
{
    Q_OBJECT
public:
    explicit AppUpdaterCard(EngineClient *client, QWidget *parent = nullptr);
    ~AppUpdaterCard() override;

    // Reads the updates (asking the engine to look again when refresh is set) and follows the running jobs. A
    // failed first load is tried again after the retry delay while there is no document.
    QCoro::Task<> load(bool refresh = false);
    // Sends the updates one after another, stopping at the first failure, then loads again. securityFixes:
    // the sequence of "Update all security fixes", which cannot run twice at once (nor can one row's).
    QCoro::Task<> update(QStringList ids, bool securityFixes = false);

    void setJobInterval(Ms interval);
    void setRetryDelay(Ms delay) { m_retryDelay = delay; }
    static constexpr Ms kJobInterval = std::chrono::seconds(3);
    static constexpr Ms kRetryDelay = std::chrono::seconds(3);
    static constexpr int kRowsFolded = 8;

    // The update document's parts.
    static QJsonObject jobsOf(const std::optional<QJsonObject> &doc);
    static bool anyRunning(const QJsonObject &doc);
    static bool selfUpdating(const QString &id) { return id.startsWith(QLatin1String("app--")); }

    // What the card shows.
    const std::optional<QJsonObject> &document() const { return m_doc; }
    const std::optional<QString> &errorText() const { return m_error; }
    bool busy() const { return m_busy; }
    FeatureCard *card() const { return m_card; }
    QString statusText() const;
    cards::Ink statusInk() const { return m_statusInk; }
    bool warningTile() const { return m_warningTile; }
    bool progressShown() const;
    cards::ActionButton *securityButton() const { return m_security; }
    cards::ActionButton *checkButton() const { return m_check; }
    cards::ActionButton *moreButton() const { return m_more; }
    // One row per app shown, named "appRow", with its "appName", "appVersion", "appNote", "appWhy",
    // "appFailure" texts and its "updateButton".
    QList<QWidget *> rows() const { return m_rows; }
    QWidget *rowOf(const QString &id) const;
    cards::JobFollower *follower() const { return m_follower; }

signals:
    void loaded();
    void loadFailed();
    // A poll of the job watch brought a document (after its toasts).
    void polled();

private:
    void watchJobs();
    void polledDocument(const QJsonObject &doc);
    void sync();
    void syncButtons();
    QWidget *appRow(const QJsonObject &app, const QJsonObject &job);

    QPointer<EngineClient> m_client;
    std::optional<QJsonObject> m_doc;
    std::optional<QString> m_error;
    bool m_busy = false;
    int m_loading = 0;
    quint64 m_issued = 0;
    quint64 m_applied = 0;
    bool m_expanded = false;
    bool m_taking = false;
    Ms m_retryDelay = kRetryDelay;
    cards::Ink m_statusInk = cards::Ink::Accent;
    bool m_warningTile = false;
    QJsonObject m_shownRows;
    // Sequences on their way, from the first request to the end of the load after the last one.
    QSet<QString> m_sending;

    cards::ActionRunner *m_runner;
    cards::JobFollower *m_follower;
    FeatureCard *m_card;
    cards::SweepBar *m_bar;
    QWidget *m_list;
    QVBoxLayout *m_rowsLayout;
    QList<QWidget *> m_rows;
    cards::ActionButton *m_more;
    cards::ActionButton *m_security;
    cards::ActionButton *m_check;
};

} // namespace vantel
