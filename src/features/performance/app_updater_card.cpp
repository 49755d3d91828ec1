/*
 * Shows the engine's update document as a card and keeps it current by two routes: load() reads it
 * in full, and the job follower polls it while update jobs run. Both store it in m_doc and call
 * sync(), which derives the status, the buttons and the rows from it. update() sends the requests
 * through the action runner and reloads, which hands the new jobs to the follower. Tickets put
 * overlapping loads in order, m_sending keeps one sequence from starting twice, and the card's
 * coroutines check a QPointer after waiting, since the card may be gone by then.
 */
#include "features/performance/app_updater_card.h"

#include "core/crash_log.h"
#include "core/engine/engine_exception.h"
#include "core/engine/status_controller.h"
#include "features/performance/perf_common.h"
#include "kit/page/card_kit.h"
#include "kit/page/action_runner.h"
#include "kit/page/bars.h"
#include "kit/page/job_follower.h"
#include "kit/widgets/feature_card.h"
#include "kit/widgets/vantel_toast.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace vantel {

using cards::ActionButton;
using cards::Ink;
using cards::Text;
using namespace performance;

namespace {

// An id without a job gives an empty string, as a missing value turns into an empty object. A job
// that is new in a document therefore never counts as having been running before.
QString stateOf(const QJsonObject &jobs, const QString &id)
{
    return jobs.value(id).toObject().value(QStringLiteral("state")).toString();
}

// The prefix keeps row keys apart from kSecurityKey. update() builds this key from its ids and
// syncButtons() from a button's appId, so both must go through here for the right button to turn
// busy.
QString rowKey(const QString &id)
{
    return QStringLiteral("app ") + id;
}

// One fixed key for the whole security sequence, whatever ids it carries, so a second press is
// refused even when the list of fixes has changed in between.
const QString kSecurityKey = QStringLiteral("security fixes");

// One request after another; the first failure stops the rest.
QCoro::Task<> sendUpdates(QPointer<EngineClient> client, QStringList ids)
{
    // An exception leaves the loop: with ids a, b and c and a failure at b, a has been sent and c
    // is not.
    for (const QString &id : ids) {
        // An app without an id has no address to send its update to.
        if (id.trimmed().isEmpty())
            throw EngineException(QStringLiteral(
                "This app can't be updated from here: the engine gave it no name to update it by."));
        // Asked again before each request, because the client can go away while the previous one
        // is awaited.
        co_await cards::needClient(client);
        QCoro::Task<QJsonValue> call = client->updateApp(id);
        co_await std::move(call);
    }
}

} // namespace

// No document and a document without jobs both give an empty object, so callers can look up ids
// without checking first.
QJsonObject AppUpdaterCard::jobsOf(const std::optional<QJsonObject> &doc)
{
    return doc ? doc->value(QStringLiteral("jobs")).toObject() : QJsonObject{};
}

// Decides both whether the follower goes on polling and whether the security button is locked.
// Only the exact state "running" counts.
bool AppUpdaterCard::anyRunning(const QJsonObject &doc)
{
    const QJsonObject jobs = doc.value(QStringLiteral("jobs")).toObject();
    for (auto it = jobs.begin(); it != jobs.end(); ++it)
        if (it.value().toObject().value(QStringLiteral("state")).toString() == QLatin1String("running"))
            return true;
    return false;
}

AppUpdaterCard::AppUpdaterCard(EngineClient *client, QWidget *parent)
    : QWidget(parent), m_client(client), m_runner(new cards::ActionRunner(this))
{
    setObjectName(QStringLiteral("appUpdaterCard"));
    QPointer<EngineClient> watched = m_client;
    // The lambda holds its own guarded client pointer and not the card. Its polls leave out the
    // refresh flag that load() passes on.
    m_follower = new cards::JobFollower(this, kJobInterval, [watched]() -> QCoro::Task<QJsonObject> {
        co_await cards::needClient(watched);
        co_return co_await watched->appUpdates();
    });
    m_follower->setRunning([](const QJsonObject &doc) { return anyRunning(doc); });
    // A document announced while watchJobs() hands it over is skipped here: load() has already
    // stored and shown it, and polledDocument() would report it as a poll.
    connect(m_follower, &cards::JobFollower::updated, this, [this](const QJsonObject &doc) {
        if (!m_taking)
            polledDocument(doc);
    });

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new cards::SweepBar(3);
    column->addWidget(m_bar);
    m_list = new QWidget;
    m_rowsLayout = new QVBoxLayout(m_list);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(4);
    column->addWidget(m_list);
    QPointer<AppUpdaterCard> self(this);
    m_more = new ActionButton(QString(), QStringLiteral("expand_more"), ActionButton::Style::Text, [self] {
        if (!self)
            return;
        self->m_expanded = !self->m_expanded;
        // sync() compares the rows with an object that has the keys "apps" and "jobs", so an empty
        // one never matches and the rows are built anew.
        self->m_shownRows = {};
        self->sync();
    });
    m_more->setObjectName(QStringLiteral("updatesMore"));
    column->addWidget(m_more, 0, Qt::AlignLeft);

    // The ids are gathered at the press from the document then held, not from the one the label
    // was drawn from. The filter matches the one for fixable in sync(); change both together, or
    // the number on the button differs from what is sent.
    m_security = new ActionButton(QString(), QStringLiteral("security"), ActionButton::Style::Filled, [self] {
        if (!self || !self->m_doc)
            return;
        QStringList ids;
        for (const QJsonObject &app : mapsIn(self->m_doc->value(QStringLiteral("apps")))) {
            const QString id = textIn(app, QStringLiteral("id"));
            if (isTrue(app, QStringLiteral("security")) && !id.isEmpty() && !selfUpdating(id))
                ids << id;
        }
        runInBackground(self->update(ids, true), QStringLiteral("app updater"));
    });
    m_security->setObjectName(QStringLiteral("securityButton"));
    m_check = new ActionButton(QStringLiteral("Check again"), QStringLiteral("refresh"),
                               ActionButton::Style::Text, [self] {
                                   if (self)
                                       runInBackground(self->load(true), QStringLiteral("app updater"));
                               });
    m_check->setObjectName(QStringLiteral("updatesCheckAgain"));

    FeatureCardOptions options;
    options.icon = QStringLiteral("system_update");
    options.title = QStringLiteral("App updater");
    options.description = QStringLiteral("Vantel finds out-of-date apps and updates them: through Homebrew "
                                         "and the App Store, and apps that update "
                                         "themselves open so they can. Security fixes come first.");
    options.body = body;
    options.actions = {m_security, m_check};
    options.status = QString();
    m_card = new FeatureCard(options);
    outer->addWidget(m_card);

    connect(m_runner, &cards::ActionRunner::changed, this, &AppUpdaterCard::syncButtons);
    // Draws the "Checking your apps for updates…" state before the first answer can arrive.
    sync();
    // Stays last: a QCoro task runs at once up to its first suspension, and load() touches the
    // buttons before that.
    runInBackground(load(), QStringLiteral("app updater"));
}

AppUpdaterCard::~AppUpdaterCard() = default;

void AppUpdaterCard::setJobInterval(Ms interval)
{
    m_follower->setInterval(interval);
}

QString AppUpdaterCard::statusText() const
{
    return m_card->statusText()->text();
}

// Asks isHidden() and not isVisible(), so the answer is what sync() decided, even while the page
// around the card is not on show.
bool AppUpdaterCard::progressShown() const
{
    return !m_bar->isHidden();
}

// Finds only rows now on show: an app folded away behind "Show all" gives nullptr, as does an
// unknown id.
QWidget *AppUpdaterCard::rowOf(const QString &id) const
{
    for (QWidget *row : m_rows)
        if (row->property("appId").toString() == id)
            return row;
    return nullptr;
}

// Calls may overlap. Each takes a ticket, and an answer counts only if no later ticket has been
// applied: when load 2 answers before load 1, m_applied is 2 and the late answer 1 is dropped
// without a signal. m_loading counts the calls under way.
QCoro::Task<> AppUpdaterCard::load(bool refresh)
{
    QPointer<AppUpdaterCard> self(this);
    QPointer<EngineClient> client = m_client;
    const quint64 ticket = ++m_issued;
    ++m_loading;
    m_busy = true;
    syncButtons();
    std::optional<QJsonObject> doc;
    std::optional<QString> failure;
    try {
        co_await cards::needClient(client);
        QCoro::Task<QJsonObject> call = client->appUpdates(refresh);
        doc = co_await std::move(call);
    } catch (const EngineException &e) {
        failure = e.message();
    }
    // The card may have been deleted during the wait; from here on members are touched, so this
    // check must come first.
    if (!self)
        co_return;
    // With two loads under way the first to end leaves the count at 1, so the card stays busy
    // until the second has ended too.
    m_busy = --m_loading > 0;
    // An answer older than one already applied is dropped.
    if (ticket < m_applied) {
        syncButtons();
        co_return;
    }
    // A failure takes its ticket as well, so an older success that arrives after a newer failure
    // is dropped.
    m_applied = ticket;
    if (doc) {
        m_doc = std::move(doc);
        m_error.reset();
        sync();
        watchJobs();
        emit loaded();
        co_return;
    }
    // After a failed refresh m_doc is still set, and sync() reads m_error only without a document,
    // so the status keeps describing the list.
    m_error = failure;
    sync();
    // The first load is tried again while it fails; a failed refresh keeps the list on show.
    if (!m_doc)
        cards::retryWhenShown(this, m_retryDelay, [this] {
            // Asked again when the retry comes due, because another load may have brought a
            // document during the delay.
            if (!m_doc)
                runInBackground(load(), QStringLiteral("app updater"));
        });
    emit loadFailed();
}

// Needs m_doc to be set; load() calls it right after storing a document.
void AppUpdaterCard::watchJobs()
{
    // The document just loaded is the newest state; the watch polls from it while a job runs.
    m_follower->stop();
    // The flag covers only what the follower emits inside take(); later polls find it false and go
    // to polledDocument().
    m_taking = true;
    m_follower->take(*m_doc);
    m_taking = false;
}

// Compares the jobs before and after a poll and shows a toast for those that just ended. Running
// to done gives the success toast, running to another state the error toast with the job's
// message. A job that was already done, or is first seen finished, stays silent.
void AppUpdaterCard::polledDocument(const QJsonObject &doc)
{
    // Must be read before m_doc is replaced on the next line, or no change would ever be seen.
    const QJsonObject before = jobsOf(m_doc);
    m_doc = doc;
    const QJsonObject after = jobsOf(m_doc);
    for (auto it = after.begin(); it != after.end(); ++it) {
        const QString id = it.key();
        const QString state = it.value().toObject().value(QStringLiteral("state")).toString();
        if (stateOf(before, id) != QLatin1String("running") || state == QLatin1String("running"))
            continue;
        if (state == QLatin1String("done"))
            VantelToast::showToast(this, QStringLiteral("%1 is up to date.").arg(id), ToastKind::Success,
                                   QStringLiteral("Updated"));
        else
            VantelToast::showToast(this, textIn(it.value().toObject(), QStringLiteral("message")),
                                   ToastKind::Error, QStringLiteral("Update failed"));
    }
    sync();
    emit polled();
}

// Runs one sequence of updates under a key that stays in m_sending from before the first request
// until the runner has finished. An empty list does nothing. Sequences with different keys are not
// held up here, so two rows can be started side by side.
QCoro::Task<> AppUpdaterCard::update(QStringList ids, bool securityFixes)
{
    if (ids.isEmpty())
        co_return;
    QPointer<AppUpdaterCard> self(this);
    QPointer<EngineClient> client = m_client;
    cards::ActionOptions options;
    // For the single id "git" the key is "app git", the same one syncButtons() looks up for that
    // row.
    options.key = securityFixes ? kSecurityKey : rowKey(ids.join(QLatin1Char(' ')));
    // The same sequence is not started twice, also while the load after it is still reading the new jobs.
    if (m_sending.contains(options.key))
        co_return;
    // Kept apart because options is moved into the runner below, while the key is still needed for
    // the removal at the end.
    const QString key = options.key;
    m_sending.insert(key);
    syncButtons();
    options.exclusive = false;
    options.doneText = ids.size() == 1
                           ? QStringLiteral("Updating %1.").arg(ids.first())
                           : QStringLiteral("Updating %1 apps, one after another.").arg(ids.size());
    // The load after the requests brings the new jobs in, and through watchJobs() starts following
    // them.
    options.reload = [self]() -> QCoro::Task<> {
        if (self)
            co_await self->load();
    };
    cards::ActionRunner::Action action = [client, ids] { return sendUpdates(client, ids); };
    QCoro::Task<bool> running = m_runner->run(std::move(action), std::move(options));
    co_await std::move(running);
    if (!self)
        co_return;
    // Reached after success and failure alike, since the runner's result is not looked at;
    // otherwise the button would stay busy and the sequence could not be started again.
    m_sending.remove(key);
    syncButtons();
}

// Redraws everything from m_doc, m_error and m_expanded, and can be called at any time after
// construction. The status takes the first case that fits: still reading, first load failed, not
// supported, nothing to update, ordinary updates, security fixes.
void AppUpdaterCard::sync()
{
    // Only an explicit false means unsupported; a document without the field counts as supported.
    const bool supported = !m_doc || m_doc->value(QStringLiteral("supported")) != QJsonValue(false);
    const QList<QJsonObject> apps =
        m_doc ? mapsIn(m_doc->value(QStringLiteral("apps"))) : QList<QJsonObject>{};
    // security holds every flagged app, fixable only the ids that can be sent from here. With
    // three flagged apps, one of them self-updating, the status speaks of 3 updates and the button
    // says (2).
    QList<QJsonObject> security;
    QStringList fixable;
    for (const QJsonObject &app : apps)
        if (isTrue(app, QStringLiteral("security"))) {
            security << app;
            const QString id = textIn(app, QStringLiteral("id"));
            if (!id.isEmpty() && !selfUpdating(id))
                fixable << id;
        }
    const bool listing = m_doc && supported;
    if (!m_doc && !m_error) {
        m_card->setStatus(QStringLiteral("Checking your apps for updates…"));
        m_statusInk = Ink::Accent;
    } else if (!m_doc) {
        // m_error has a value here, because the branch above took the case without one.
        m_card->setStatus(*m_error + QStringLiteral(" Trying again…"));
        m_statusInk = Ink::Warning;
    } else if (!supported) {
        const QString error = textIn(*m_doc, QStringLiteral("error"));
        m_card->setStatus(error.isEmpty() ? QStringLiteral("Not available on this system") : error);
        m_statusInk = Ink::Muted;
    } else if (apps.isEmpty()) {
        m_card->setStatus(QStringLiteral("All your apps are up to date"));
        m_statusInk = Ink::Success;
    } else if (security.isEmpty()) {
        m_card->setStatus(QStringLiteral("%1 updates available").arg(apps.size()));
        m_statusInk = Ink::Accent;
    } else {
        m_card->setStatus(security.size() == 1
                              ? QStringLiteral("1 update fixes security holes")
                              : QStringLiteral("%1 updates fix security holes").arg(security.size()));
        m_statusInk = Ink::Warning;
    }
    m_card->setDotColor(cards::inkColor(this, m_statusInk));
    // Tied to listing, so a document marked unsupported gets no warning accent even if it lists
    // apps.
    m_warningTile = listing && !security.isEmpty();
    m_card->setAccent(m_warningTile ? std::optional<QColor>(cards::inkColor(this, Ink::Warning))
                                    : std::nullopt);
    // The bar stands only for the very first read; a later refresh shows as busy on the check
    // button.
    m_bar->setVisible(!m_doc && !m_error);

    m_security->setVisible(listing && !fixable.isEmpty());
    m_security->setLabel(QStringLiteral("Update all security fixes (%1)").arg(fixable.size()));
    m_check->setVisible(listing);
    m_list->setVisible(listing && !apps.isEmpty());
    // With a fold at 8 rows, 8 apps need no button and 9 give "Show all 9".
    m_more->setVisible(listing && apps.size() > kRowsFolded);
    m_more->setLabel(m_expanded ? QStringLiteral("Show fewer")
                                : QStringLiteral("Show all %1").arg(apps.size()));
    m_more->setIconName(m_expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"));

    // The rows change when the apps or their jobs do.
    const qsizetype shown =
        listing ? (m_expanded ? apps.size() : std::min<qsizetype>(apps.size(), kRowsFolded)) : 0;
    // Only the apps on show are compared, but all jobs are. With 12 apps folded to 8, a new
    // version of the tenth leaves the rows alone, while a change of its job rebuilds them.
    QJsonArray shownApps;
    for (qsizetype i = 0; i < shown; ++i)
        shownApps.append(apps.at(i));
    const QJsonObject jobs = jobsOf(m_doc);
    const QJsonObject rowsNow{{QStringLiteral("apps"), shownApps}, {QStringLiteral("jobs"), jobs}};
    if (rowsNow != m_shownRows) {
        m_shownRows = rowsNow;
        for (QWidget *row : std::as_const(m_rows)) {
            m_rowsLayout->removeWidget(row);
            // deleteLater() keeps the row alive until the event loop runs again, so it is hidden
            // now and does not linger beside its replacement.
            row->hide();
            row->deleteLater();
        }
        m_rows.clear();
        for (qsizetype i = 0; i < shown; ++i) {
            const QJsonObject app = apps.at(i);
            // Jobs are keyed by app id; an app without a job gets an empty object and so a row
            // with its update button.
            QWidget *row = appRow(app, jobs.value(textIn(app, QStringLiteral("id"))).toObject());
            m_rowsLayout->addWidget(row);
            row->show();
            m_rows << row;
        }
    }
    // Rows just built start with idle buttons, so the busy state has to be put on them again.
    syncButtons();
}

// Builds one row whose right side depends on the job: a spinner while running, a check mark when
// done, otherwise a button.
QWidget *AppUpdaterCard::appRow(const QJsonObject &app, const QJsonObject &job)
{
    const QString id = textIn(app, QStringLiteral("id"));
    const bool security = isTrue(app, QStringLiteral("security"));
    QString state = textIn(job, QStringLiteral("state"));
    // Any other state is treated as no job at all, so the row offers its normal update button.
    if (state != QLatin1String("running") && state != QLatin1String("done") &&
        state != QLatin1String("failed"))
        state.clear();
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("appRow"));
    row->setProperty("appId", id);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 6, 0, 6);
    h->setSpacing(12);
    auto *tile =
        new cards::IconTile(security ? QStringLiteral("gpp_maybe") : QStringLiteral("apps"), 34, 10, 19);
    tile->setObjectName(QStringLiteral("appTile"));
    tile->setTint(security ? Ink::Warning : Ink::Accent, 0.14);
    h->addWidget(tile, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = new Text(QString(), 14, 700);
    name->setObjectName(QStringLiteral("appName"));
    name->setOneLine();
    name->setTextAndTip(textIn(app, QStringLiteral("name")));
    texts->addWidget(name);
    // Reads like "1.2 → 1.3 · from Homebrew"; the last part is left out when the source is empty.
    QString versions = textIn(app, QStringLiteral("version")) + QStringLiteral(" → ") +
                       textIn(app, QStringLiteral("available"));
    const QString source = textIn(app, QStringLiteral("source"));
    if (!source.isEmpty())
        versions += QStringLiteral(" · from ") + source;
    auto *version = new Text(versions, 12.5, 400, Ink::Muted);
    version->setObjectName(QStringLiteral("appVersion"));
    texts->addWidget(version);
    const QString message = textIn(job, QStringLiteral("message"));
    // Only a self-updating app shows its job's message beside the check mark; for the others the
    // mark alone has to do.
    if (state == QLatin1String("done") && selfUpdating(id)) {
        auto *note = new Text(message, 12.5, 500, Ink::Accent);
        note->setObjectName(QStringLiteral("appNote"));
        texts->addWidget(note);
    }
    if (app.contains(QStringLiteral("why")) && !textIn(app, QStringLiteral("why")).isEmpty()) {
        auto *why =
            new Text(textIn(app, QStringLiteral("why")), 12.5, 400, security ? Ink::Warning : Ink::Muted);
        why->setObjectName(QStringLiteral("appWhy"));
        texts->addWidget(why);
    }
    if (state == QLatin1String("failed")) {
        auto *failure = new Text(message, 12.5, 500, Ink::Danger);
        failure->setObjectName(QStringLiteral("appFailure"));
        texts->addWidget(failure);
    }
    h->addLayout(texts, 1);

    // A running or done row has no "updateButton", which syncButtons() allows for.
    if (state == QLatin1String("running")) {
        auto *running = new QWidget;
        running->setObjectName(QStringLiteral("appUpdating"));
        auto *r = new QHBoxLayout(running);
        r->setContentsMargins(0, 0, 0, 0);
        r->setSpacing(6);
        r->addWidget(new cards::Spinner(16, 2.2), 0, Qt::AlignVCenter);
        auto *label = new Text(QStringLiteral("Updating"), 13, 600, Ink::Muted);
        label->setWrap(false);
        r->addWidget(label, 0, Qt::AlignVCenter);
        h->addWidget(running, 0, Qt::AlignVCenter);
    } else if (state == QLatin1String("done")) {
        auto *done = new cards::Glyph(QStringLiteral("check_circle"), 22, Ink::Success);
        done->setObjectName(QStringLiteral("appDone"));
        done->setAccessibleName(QStringLiteral("Done"));
        h->addWidget(done, 0, Qt::AlignVCenter);
    } else {
        // Failure goes first, so a self-updating app whose job failed says "Retry" and not "Open
        // to update".
        const QString label = state == QLatin1String("failed") ? QStringLiteral("Retry")
                              : selfUpdating(id)               ? QStringLiteral("Open to update")
                                                               : QStringLiteral("Update");
        QPointer<AppUpdaterCard> self(this);
        auto *button = new ActionButton(label, QString(), ActionButton::Style::Outlined, [self, id] {
            if (self)
                runInBackground(self->update({id}), QStringLiteral("app updater"));
        });
        button->setObjectName(QStringLiteral("updateButton"));
        // syncButtons() reads the id from the button itself to find its key in m_sending.
        button->setProperty("appId", id);
        // An app without an id cannot be addressed.
        button->setEnabled(!id.trimmed().isEmpty());
        h->addWidget(button, 0, Qt::AlignVCenter);
    }
    return row;
}

// Changes only the state of existing buttons and never rebuilds rows, so it is cheap enough to
// call at each start and end of a load or sequence.
void AppUpdaterCard::syncButtons()
{
    m_check->setBusy(m_busy, QStringLiteral("Checking…"));
    // Not while a job runs, and not again while its own requests are on their way.
    m_security->setEnabled(!(m_doc && anyRunning(*m_doc)));
    m_security->setBusy(m_sending.contains(kSecurityKey), QStringLiteral("Starting updates…"));
    // Rows without an update button are passed over.
    for (QWidget *row : std::as_const(m_rows))
        if (auto *button = row->findChild<ActionButton *>(QStringLiteral("updateButton")))
            button->setBusy(m_sending.contains(rowKey(button->property("appId").toString())),
                            QStringLiteral("Updating…"));
}

} // namespace vantel
