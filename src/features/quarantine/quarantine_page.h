#pragma once
// The Quarantine page: the files the engine has locked away, each with "Restore" (after a question) and
// "Delete for good". The engine owns the quarantine; the page shows its list and forwards the two decisions.

#include "core/engine/engine_documents.h"
#include "kit/widgets/glass_panel.h"
#include "kit/page/action_runner.h"
#include "kit/page/card_kit.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QMenu;
class QScrollArea;
class QVBoxLayout;

namespace vantel {

class EngineClient;
class EntranceFade;

// One quarantined file: a lock, the threat name, where the file came from, when it was locked away, and a
// menu with "Restore" and "Delete for good".
class QuarantineCard : public GlassPanel
{
    Q_OBJECT
public:
    QuarantineCard(const QuarantineItem &item, std::function<void()> restore, std::function<void()> remove,
                   QWidget *parent = nullptr);
    const QuarantineItem &item() const { return m_item; }
    QMenu *menu() const { return m_menu; }
    cards::ActionButton *menuButton() const { return m_menuButton; }
    QString title() const;
    QString pathLine() const;
    QString timeLine() const;

private:
    QuarantineItem m_item;
    cards::Text *m_title;
    cards::Text *m_path;
    cards::Text *m_time;
    cards::ActionButton *m_menuButton;
    QMenu *m_menu;
};

class QuarantinePage : public QWidget
{
    Q_OBJECT
public:
    explicit QuarantinePage(EngineClient *client, QWidget *parent = nullptr);
    ~QuarantinePage() override;

    // Asks for the list again; the list or message on show stays until the answer replaces it.
    QCoro::Task<> reload();
    // Asks first; a yes restores the file.
    QCoro::Task<> confirmRestore(QuarantineItem item);
    // Deletes the file for good, without a question.
    QCoro::Task<> deleteForGood(QuarantineItem item);

    // What the page shows.
    bool loadingShown() const;
    // The failure in the middle, empty when the list is shown.
    QString failureText() const;
    cards::ActionButton *retryButton() const { return m_retry; }
    QString countText() const;
    cards::ActionButton *refreshButton() const { return m_refresh; }
    bool emptyShown() const;
    QList<QuarantineCard *> cards() const { return m_cards; }
    const std::optional<QList<QuarantineItem>> &items() const { return m_items; }

signals:
    // A list request ended, whether it brought a list or a failure.
    void reloaded();

private:
    // One action on an item through the action runner: the toast, then the reload.
    QCoro::Task<> act(std::function<QCoro::Task<QJsonValue>()> call, QString message);
    cards::ActionRunner *m_runner = nullptr;
    void sync();

    QPointer<EngineClient> m_client;
    std::optional<QList<QuarantineItem>> m_items;
    std::optional<QString> m_failure;
    quint64 m_requests = 0;

    QWidget *m_centre;
    cards::Spinner *m_spinner;
    cards::Text *m_failureText;
    cards::ActionButton *m_retry;
    QScrollArea *m_scroll;
    cards::Text *m_count;
    cards::ActionButton *m_refresh;
    QWidget *m_empty;
    EntranceFade *m_emptyFade = nullptr;
    QVBoxLayout *m_list;
    QList<QuarantineCard *> m_cards;
    QList<QuarantineItem> m_shown;
};

} // namespace vantel
