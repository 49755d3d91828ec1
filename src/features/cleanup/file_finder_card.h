#pragma once
// The big and duplicate files card: two searches the engine runs over the user's own folders (big files,
// and sets of identical files), each followed while it runs; the user ticks files and moves them to the Trash
// or shreds them after a question.

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace vantel {

class EngineClient;
class FeatureCard;

namespace cards {
class ActionButton;
class ActionRunner;
class JobFollower;
class SegmentedChoice;
class TickBox;
enum class Ink;
} // namespace cards

class FileFinderCard : public QWidget
{
    Q_OBJECT
public:
    using Ms = std::chrono::milliseconds;
    static constexpr Ms kPoll = std::chrono::seconds(1);

    explicit FileFinderCard(EngineClient *client, QWidget *parent = nullptr);
    ~FileFinderCard() override;

    // How often a running search is read (tests shorten it).
    void setPollInterval(Ms interval);

    QString mode() const { return m_mode; }
    // As the segmented control does: shows the other mode's last document and clears the ticks.
    void setMode(const QString &mode);
    // The last document of a mode, none before the engine gave one.
    std::optional<QJsonObject> search(const QString &mode) const;
    cards::JobFollower *follower(const QString &mode) const;

    const QSet<QString> &chosen() const { return m_chosen; }
    void toggle(const QString &path);
    // Ticks every copy of every set of the current result but the first (the oldest).
    void chooseExtraCopies();
    // The bytes the ticked files of the current result take.
    qint64 chosenBytes() const;

    // The search button: starts the current mode's search and follows it.
    QCoro::Task<> start();
    // Moves the ticked files to the Trash.
    QCoro::Task<> remove();
    // Asks, then shreds the ticked files.
    QCoro::Task<> shred();

    // What the card shows.
    QString statusText() const;
    cards::Ink statusInk() const;
    FeatureCard *card() const { return m_card; }
    cards::SegmentedChoice *modeChoice() const { return m_modes; }
    cards::ActionButton *searchButton() const { return m_search; }
    cards::ActionButton *pickButton() const { return m_pick; }
    cards::ActionButton *moveButton() const { return m_move; }
    cards::ActionButton *shredButton() const { return m_shred; }
    // The paths of the file rows on show, in order, and the marked oldest copies among them.
    QStringList rowPaths() const;
    QStringList oldestPaths() const;
    cards::TickBox *tickOf(const QString &path) const { return m_ticks.value(path); }
    QScrollArea *list() const { return m_scroll; }

signals:
    // What the card shows changed.
    void changed();

protected:
    void changeEvent(QEvent *event) override;

private:
    QList<QJsonObject> result(const QString &mode) const;
    QString state(const QString &mode) const;
    // Takes the paths out of a mode's result (sets left with fewer than two files go).
    void dropPaths(const QString &mode, const QSet<QString> &paths);
    QStringList chosenInOrder() const;
    void rebuildList();
    void sync();
    QWidget *fileRow(const QJsonObject &file, double bytes, bool oldest);

    QPointer<EngineClient> m_client;
    QString m_mode = QStringLiteral("large");
    QHash<QString, QJsonObject> m_searches;
    QSet<QString> m_chosen;
    QHash<QString, cards::JobFollower *> m_followers;
    cards::ActionRunner *m_runner;
    Ms m_poll = kPoll;

    FeatureCard *m_card;
    cards::SegmentedChoice *m_modes;
    cards::ActionButton *m_search;
    cards::ActionButton *m_pick;
    cards::ActionButton *m_move;
    cards::ActionButton *m_shred;
    QWidget *m_body;
    QScrollArea *m_scroll;
    QVBoxLayout *m_rows;
    QHash<QString, cards::TickBox *> m_ticks;
    QStringList m_rowPaths;
    QStringList m_oldest;
};

} // namespace vantel
