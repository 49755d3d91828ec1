/*
 * Shows the installed programs the engine reports, with search, sorting and removal, and offers
 * the preinstalled apps for removal in one go. load() stores one answer in m_programs and m_bloat,
 * rebuild() turns it into chips and rows, and syncStatus() derives the card's header from the same
 * data. Buttons start coroutines that go through one ActionRunner, keyed per program or as
 * "bloat", whose changed signal makes syncBusy() grey out buttons. A finished uninstall goes on to
 * leftoversSteps(), which asks through LeftoversDialog what to remove. The coroutines can outlive
 * the card, so they test a QPointer to it after waiting.
 */
#include "features/cleanup/uninstaller_card.h"

#include "core/crash_log.h"
#include "core/engine/engine_client.h"
#include "core/engine/engine_exception.h"
#include "core/engine/json_value.h"
#include "core/engine/status_controller.h"
#include "core/format/format.h"
#include "kit/page/action_runner.h"
#include "kit/page/card_kit.h"
#include "kit/page/dialog_wait.h"
#include "kit/page/segmented_choice.h"
#include "kit/theme/app_theme.h"
#include "kit/theme/shield_colors.h"
#include "kit/widgets/feature_card.h"
#include "kit/widgets/kit_paint.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace vantel {

using cards::ActionButton;
using cards::ActionRunner;
using cards::Ink;
using cards::Text;

namespace {

// A value of another type reads as missing: a "name" holding the number 7 gives an empty string,
// not "7".
QString textOf(const QJsonObject &map, const char *key)
{
    const QJsonValue value = map.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

// An id that is not a JSON string goes through json::textOf, so that one QString form can serve as
// row key, runner key and engine argument.
QString idOf(const QJsonObject &program)
{
    const QJsonValue id = program.value(QStringLiteral("id"));
    return id.isString() ? id.toString() : json::textOf(id);
}

// The "pup" text is flag and message in one. An absent or empty text means the program is not
// unwanted; otherwise programRow() prints it after "Unwanted: it ".
bool unwanted(const QJsonObject &program)
{
    return !textOf(program, "pup").isEmpty();
}

// Comparing QJsonValues also compares their types, so the number 1 or the string "true" does not
// count as a trial.
bool trial(const QJsonObject &program)
{
    return program.value(QStringLiteral("trialware")) == QJsonValue(true);
}

// An empty object counts too. Whether it holds a page that can be opened is a separate question,
// answered by removalPage().
bool guarded(const QJsonObject &program)
{
    return program.value(QStringLiteral("protected_removal")).isObject();
}

// The prefix keeps program keys apart from the fixed key "bloat": a program whose id is "bloat"
// runs as "program:bloat".
QString runKey(const QString &id)
{
    return QStringLiteral("program:") + id;
}

// A count from an answer: a number as it stands, a list by its length.
QString countOf(const QJsonValue &value)
{
    if (value.isArray())
        return QString::number(value.toArray().size());
    // A missing or null value becomes "0", so a message built from it still reads as a sentence,
    // such as "Moved 0 leftovers to the Trash."
    if (value.isUndefined() || value.isNull())
        return QStringLiteral("0");
    return json::textOf(value);
}

// The colours are written into the style sheet as fixed values, so this has to run again when the
// theme changes. rebuild() and changeEvent() both call it.
void styleField(QLineEdit *field)
{
    const ShieldColors &c = ShieldColors::of(field);
    const ThemeData theme = AppTheme::of(field);
    // The left padding of 32 makes room for the search glyph, which sits at x = 10 and is 18 wide,
    // so it ends at 28. The numbered places follow the order of the arguments, which is why %5 may
    // stand before %4.
    field->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; "
                       "border-radius: 10px; padding: 0 10px 0 32px; selection-background-color: %5; }"
                       "QLineEdit:focus { border: 1.5px solid %4; }")
            .arg(c.glass.name(QColor::HexArgb), theme.onSurface.name(QColor::HexArgb),
                 c.hairline.name(QColor::HexArgb), theme.primary.name(QColor::HexArgb),
                 kit::faded(theme.primary, 0.35).name(QColor::HexArgb)));
    // The placeholder colour comes from the palette, not the sheet. Setting it sends the palette
    // event to the field and not to the card, so changeEvent() does not set itself off again.
    QPalette palette = field->palette();
    palette.setColor(QPalette::PlaceholderText, c.muted);
    field->setPalette(palette);
}

// Turns a checkbox into a pill. The indicator has no size, so the fill and border of the checked
// state are the one sign that a chip is chosen. Like styleField(), it fixes the colours and must
// be run again after a theme change.
void styleChip(QCheckBox *chip)
{
    const ShieldColors &c = ShieldColors::of(chip);
    const ThemeData theme = AppTheme::of(chip);
    chip->setStyleSheet(
        QStringLiteral(
            "QCheckBox { color: %1; background: transparent; border: 1px solid %2; border-radius: 10px; "
            "padding: 5px 12px; }"
            "QCheckBox::indicator { width: 0; height: 0; margin: 0; }"
            "QCheckBox:checked { background: %3; border-color: %4; }")
            .arg(theme.onSurface.name(QColor::HexArgb),
                 kit::faded(theme.onSurface, 0.25).name(QColor::HexArgb),
                 kit::faded(c.warning, 0.18).name(QColor::HexArgb),
                 kit::faded(c.warning, 0.6).name(QColor::HexArgb)));
}

// The tinted box of the preinstalled apps.
class TintBox : public QWidget
{
public:
    TintBox() { setObjectName(QStringLiteral("bloatPanel")); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Read at paint time, so the box follows a theme change without being restyled.
        const QColor warning = ShieldColors::of(this).warning;
        p.setPen(QPen(kit::faded(warning, 0.35), 1));
        p.setBrush(kit::faded(warning, 0.08));
        // A pen 1 wide is centred on its path, so the half-pixel inset puts the outline on whole
        // pixels: a box 100 wide is outlined from 0.5 to 99.5.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    }
};

} // namespace

// ---- LeftoversDialog ----

LeftoversDialog::LeftoversDialog(QWidget *parent, const QString &name, const QList<QJsonObject> &leftovers)
    : QDialog(parent), m_title(name + QStringLiteral(" left these behind")),
      m_note(QStringLiteral("They go to the Trash, so you can get them back."))
{
    setObjectName(QStringLiteral("leftoversDialog"));
    // A top-level window does not take over its parent's font and palette unless this attribute is
    // set.
    setAttribute(Qt::WA_WindowPropagation);
    setWindowTitle(m_title);
    setModal(true);
    if (parent)
        setPalette(parent->palette());
    // 520 for the content plus the column's left and right margins of 24 each, 568 in total.
    setFixedWidth(520 + 48);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(0);
    auto *heading = new Text(m_title, 18, 700);
    heading->setFont(AppTheme::brand(18, 700));
    heading->setObjectName(QStringLiteral("leftoversTitle"));
    column->addWidget(heading);
    column->addSpacing(6);
    auto *note = new Text(m_note, 13, 400, Ink::Muted);
    note->setObjectName(QStringLiteral("leftoversNote"));
    column->addWidget(note);
    column->addSpacing(14);

    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 6, 0);
    rows->setSpacing(4);
    // Every leftover starts out ticked. m_paths keeps the order of the answer, m_chosen holds what
    // is ticked now, and m_ticks finds the box for a path; setTicked() and chosen() rely on all
    // three being filled here.
    for (const QJsonObject &leftover : leftovers) {
        const QString path = textOf(leftover, "path");
        auto *row = new QWidget;
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 2, 0, 2);
        h->setSpacing(10);
        auto *tick = new cards::TickBox(path);
        tick->setObjectName(QStringLiteral("leftoverTick"));
        tick->setChecked(true);
        // The path is captured by value, because the loop variable is gone by the time the user
        // clicks.
        connect(tick, &QCheckBox::toggled, this, [this, path](bool on) { setTicked(path, on); });
        h->addWidget(tick, 0, Qt::AlignVCenter);
        auto *where = new Text(path, 13, 400);
        where->setObjectName(QStringLiteral("leftoverPath"));
        where->setOneLine();
        where->setTextAndTip(path);
        h->addWidget(where, 1);
        auto *size =
            new Text(formatBytes(leftover.value(QStringLiteral("bytes")).toDouble()), 13, 600, Ink::Muted);
        size->setWrap(false);
        h->addWidget(size, 0, Qt::AlignVCenter);
        rows->addWidget(row);
        m_paths << path;
        m_chosen.insert(path);
        m_ticks.insert(path, tick);
    }
    rows->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(list);
    list->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    list->adjustSize();
    // The list is as high as its rows need, up to a limit: rows of 150 give 154, while rows of 500
    // stop at 320 and scroll.
    scroll->setFixedHeight(std::min(320, list->sizeHint().height() + 4));
    column->addWidget(scroll);
    column->addSpacing(18);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_keep = new ActionButton(QStringLiteral("Keep them"), QString(), ActionButton::Style::Text,
                              [this] { reject(); });
    m_keep->setObjectName(QStringLiteral("leftoversKeep"));
    // The label is left empty because sync() writes it with the count. The test repeats the
    // disabled state that sync() sets, so the dialog cannot be accepted through this button with
    // nothing chosen.
    m_remove = new ActionButton(QString(), QString(), ActionButton::Style::Filled, [this] {
        if (!m_chosen.isEmpty())
            accept();
    });
    m_remove->setObjectName(QStringLiteral("leftoversRemove"));
    buttons->addWidget(m_keep);
    buttons->addWidget(m_remove);
    column->addLayout(buttons);
    // Has to come last, since it writes to m_remove and counts the paths the loop has put into
    // m_chosen.
    sync();
}

// Walks m_paths instead of returning the set, because a QSet has no fixed order. The result
// follows the rows on screen.
QStringList LeftoversDialog::chosen() const
{
    QStringList out;
    for (const QString &path : m_paths)
        if (m_chosen.contains(path))
            out << path;
    return out;
}

// Serves a click on a box as well as a call from code. After a click the box already has the right
// state; after a call it is brought into line here.
void LeftoversDialog::setTicked(const QString &path, bool ticked)
{
    if (ticked)
        m_chosen.insert(path);
    else
        m_chosen.remove(path);
    if (cards::TickBox *tick = m_ticks.value(path)) {
        // Without the blocker, setChecked() would emit toggled and call this method a second time.
        const QSignalBlocker quiet(tick);
        tick->setChecked(ticked);
    }
    sync();
}

// The label and the enabled state both come from m_chosen, so this must follow each change to the
// set. With three paths ticked the button reads "Remove 3"; with none it reads "Remove 0" and is
// disabled.
void LeftoversDialog::sync()
{
    m_remove->setLabel(QStringLiteral("Remove %1").arg(m_chosen.size()));
    m_remove->setEnabled(!m_chosen.isEmpty());
}

// ---- UninstallerCard ----

UninstallerCard::UninstallerCard(EngineClient *client, QWidget *parent)
    : QWidget(parent), m_client(client), m_runner(new ActionRunner(this)), m_retry(new QTimer(this))
{
    setObjectName(QStringLiteral("uninstallerCard"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    auto *body = new QWidget;
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);
    m_bar = new QProgressBar;
    m_bar->setObjectName(QStringLiteral("uninstallerLoading"));
    // A range from 0 to 0 makes Qt show a busy bar that moves without a percentage, as the length
    // of the wait is unknown.
    m_bar->setRange(0, 0);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(4);
    bodyColumn->addWidget(m_bar);

    // Holds all that needs a list, so syncStatus() can hide or show it with one call.
    m_loaded = new QWidget;
    auto *loaded = new QVBoxLayout(m_loaded);
    loaded->setContentsMargins(0, 0, 0, 0);
    loaded->setSpacing(12);

    // The preinstalled apps.
    m_bloatPanel = new TintBox;
    auto *bloat = new QVBoxLayout(m_bloatPanel);
    bloat->setContentsMargins(16, 14, 16, 14);
    bloat->setSpacing(6);
    auto *bloatTitle = new Text(QStringLiteral("Preinstalled apps you can remove"), 14, 700, Ink::Warning);
    bloat->addWidget(bloatTitle);
    bloat->addWidget(new Text(
        QStringLiteral(
            "They came with Windows. Removing them is safe, and the Microsoft Store can put them back."),
        12.5, 400, Ink::Muted));
    m_chips = new QWidget;
    // The layout installs itself on m_chips, and rebuildBloat() gets it back through
    // m_chips->layout(), so no pointer is kept.
    new cards::FlowLayout(m_chips, 8, 8);
    bloat->addSpacing(4);
    bloat->addWidget(m_chips);
    auto *bloatActions = new QHBoxLayout;
    bloatActions->setSpacing(8);
    // The button callbacks below share this guarded pointer and do nothing once the card is gone.
    QPointer<UninstallerCard> self(this);
    m_chooseAll =
        new ActionButton(QStringLiteral("Choose all"), QString(), ActionButton::Style::Text, [self] {
            if (self)
                self->chooseAllPackages();
        });
    m_chooseAll->setObjectName(QStringLiteral("bloatChooseAll"));
    m_bloatRemove = new ActionButton(QString(), QString(), ActionButton::Style::Tonal, [self] {
        if (self)
            runInBackground(self->removeBloat(), QStringLiteral("uninstaller"));
    });
    m_bloatRemove->setObjectName(QStringLiteral("bloatRemove"));
    m_bloatRemove->setInk(Ink::Warning);
    bloatActions->addWidget(m_chooseAll);
    bloatActions->addWidget(m_bloatRemove);
    bloatActions->addStretch(1);
    bloat->addSpacing(4);
    bloat->addLayout(bloatActions);
    loaded->addWidget(m_bloatPanel);

    // Search and order.
    auto *tools = new QWidget;
    auto *toolsFlow = new cards::FlowLayout(tools, 10, 10);
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("programSearch"));
    m_search->setPlaceholderText(QStringLiteral("Find a program"));
    m_search->setAccessibleName(QStringLiteral("Find a program"));
    m_search->setFont(AppTheme::body(13.5));
    m_search->setMinimumHeight(36);
    m_search->setMinimumWidth(240);
    m_search->setClearButtonEnabled(true);
    auto *lens = new cards::Glyph(QStringLiteral("search"), 18, Ink::Muted, m_search);
    // The field is at least 36 high and the glyph 18, so y = 9 centres it at that height.
    lens->move(10, 9);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) { setSearch(text); });
    m_sort = new cards::SegmentedChoice({{QStringLiteral("Biggest"), QStringLiteral("size")},
                                         {QStringLiteral("Newest"), QStringLiteral("date")},
                                         {QStringLiteral("A–Z"), QStringLiteral("name")}});
    m_sort->setObjectName(QStringLiteral("programSort"));
    connect(m_sort, &cards::SegmentedChoice::chosen, this, [this](const QString &key) { setSort(key); });
    toolsFlow->addWidget(m_search);
    toolsFlow->addWidget(m_sort);
    loaded->addWidget(tools);

    auto *rows = new QWidget;
    m_rows = new QVBoxLayout(rows);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(2);
    loaded->addWidget(rows);
    // The label and icon depend on the number of matches and on m_expanded, so rebuildRows() sets
    // them.
    m_more = new ActionButton(QString(), QString(), ActionButton::Style::Text, [self] {
        if (self)
            self->setExpanded(!self->m_expanded);
    });
    m_more->setObjectName(QStringLiteral("programsMore"));
    loaded->addWidget(m_more, 0, Qt::AlignLeft);
    bodyColumn->addWidget(m_loaded);

    FeatureCardOptions options;
    options.icon = QStringLiteral("delete_sweep");
    options.title = QStringLiteral("Uninstaller");
    options.description =
        QStringLiteral("Remove programs you no longer use, and everything they leave behind.");
    options.body = body;
    options.status = QStringLiteral("Listing your programs…");
    m_card = new FeatureCard(options);
    outer->addWidget(m_card);

    m_retry->setSingleShot(true);
    connect(m_retry, &QTimer::timeout, this, [this] {
        // The retry waits while the page is hidden.
        cards::whenShown(this, [this] {
            // Tested when the page is shown and not when the timer fires, because another load may
            // have brought the list in the meantime.
            if (!m_programs)
                runInBackground(load(), QStringLiteral("uninstaller"));
        });
    });
    connect(m_runner, &ActionRunner::changed, this, [this] { syncBusy(); });
    // Needs m_card and all the widgets above, since it fills them. Running it before load() puts
    // the card into its waiting state, with the bar visible and the list hidden.
    rebuild();
    runInBackground(load(), QStringLiteral("uninstaller"));
}

UninstallerCard::~UninstallerCard() = default;

// Gives the weight that ordered() sorts by first. A program that is both unwanted and a trial gets
// 2, the higher of the two.
int UninstallerCard::rank(const QJsonObject &program)
{
    if (unwanted(program))
        return 2;
    return trial(program) ? 1 : 0;
}

// Yields a page that may be offered to the user, or nothing. A missing object leads to an empty,
// invalid URL and so to nullopt. The row shows no remover button then, and openRemovalTool() stops
// at its first test.
std::optional<QUrl> UninstallerCard::removalPage(const QJsonObject &program)
{
    const QJsonObject removal = program.value(QStringLiteral("protected_removal")).toObject();
    const QUrl url(textOf(removal, "url"), QUrl::StrictMode);
    // Needs https and a host, and refuses a URL with a user name or password, since such text
    // stands before the host and could be mistaken for it.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty() ||
        !url.userInfo().isEmpty())
        return std::nullopt;
    return url;
}

bool UninstallerCard::busy(const QString &id) const
{
    return m_runner->busy(runKey(id));
}

QCoro::Task<> UninstallerCard::load()
{
    QPointer<UninstallerCard> self(this);
    QPointer<EngineClient> client = m_client;
    // Numbers the loads so that the latest one wins. If load 1 is still waiting when load 2
    // starts, m_loads is 2, and the answer to ticket 1 is dropped when it arrives.
    const quint64 ticket = ++m_loads;
    try {
        co_await cards::needClient(client);
        const QJsonObject answer = co_await client->programs();
        // self has to be tested first, because m_loads is a member of the card and must not be
        // read once the card is gone.
        if (!self || ticket != m_loads)
            co_return;
        m_programs = mapsIn(answer.value(QStringLiteral("programs")));
        m_bloat = mapsIn(answer.value(QStringLiteral("bloatware")));
        // Drops choices the engine no longer offers, so the count on the Remove button matches the
        // chips. With A and B chosen and B and C now offered, only B stays chosen.
        QSet<QString> offered;
        for (const QJsonObject &app : std::as_const(m_bloat))
            offered.insert(textOf(app, "package"));
        m_packages.intersect(offered);
        m_loadError.reset();
        rebuild();
        emit loadedChanged();
    } catch (const EngineException &error) {
        // A late failure of an older load is ignored like a late answer, so it cannot put an error
        // over the state of a newer one.
        if (!self || ticket != m_loads)
            co_return;
        // Without a list the card says why and tries again; a list on show stays.
        if (!m_programs) {
            m_loadError = error.message();
            syncStatus();
            // The timer fires once and starts another load(). If that fails as well, it ends up
            // here again, so the attempts go on until a list arrives.
            m_retry->start(m_retryInterval);
        }
    }
}

// Filters first, then sorts a copy, so m_programs keeps the engine's order. It is worked out anew
// on each call. Without a list the result is empty.
QList<QJsonObject> UninstallerCard::ordered() const
{
    QList<QJsonObject> out;
    if (!m_programs)
        return out;
    const QString needle = m_searchText.toLower();
    for (const QJsonObject &program : *m_programs) {
        // The publisher is searched along with the name, so typing a publisher lists its programs.
        // Both sides are lowercased, which makes the case typed irrelevant.
        const QString haystack =
            (textOf(program, "name") + QLatin1Char(' ') + textOf(program, "publisher")).toLower();
        if (needle.isEmpty() || haystack.contains(needle))
            out << program;
    }
    const QString key = m_sortKey;
    // The rank decides before the chosen key does: an unwanted program of 10 MB stands above an
    // ordinary one of 5 GB, even when sorting by size. Being stable, the sort leaves equal
    // programs in the engine's order.
    std::stable_sort(out.begin(), out.end(), [&key](const QJsonObject &a, const QJsonObject &b) {
        const int ra = rank(a), rb = rank(b);
        if (ra != rb)
            return ra > rb;
        // Dates are compared as text, the greater first. A program without one has an empty string
        // here and comes last within its rank.
        if (key == QLatin1String("date"))
            return textOf(a, "installed") > textOf(b, "installed");
        if (key == QLatin1String("name"))
            return textOf(a, "name").toLower() < textOf(b, "name").toLower();
        // Reached for the key "size". A missing size counts as 0 and sorts to the end of its rank.
        return a.value(QStringLiteral("bytes")).toDouble() > b.value(QStringLiteral("bytes")).toDouble();
    });
    return out;
}

QList<QJsonObject> UninstallerCard::shown() const
{
    QList<QJsonObject> all = ordered();
    // The limit holds just for the folded list without a search. A search shows every match, as a
    // hit hidden behind "Show all" would look like no hit.
    if (m_expanded || !m_searchText.isEmpty() || all.size() <= kFirstRows)
        return all;
    return all.mid(0, kFirstRows);
}

// Picks the most pressing fact: a load error, then unwanted programs, then trials, then the total.
// With 2 unwanted programs and 3 trials it says "2 unwanted programs found" and leaves the trials
// out. It counts the whole list, whatever the search shows.
QString UninstallerCard::statusText() const
{
    if (!m_programs) {
        if (m_loadError)
            return *m_loadError + QStringLiteral(" Trying again…");
        return QStringLiteral("Listing your programs…");
    }
    int pups = 0;
    int trials = 0;
    double total = 0;
    for (const QJsonObject &program : *m_programs) {
        pups += unwanted(program) ? 1 : 0;
        trials += trial(program) ? 1 : 0;
        total += program.value(QStringLiteral("bytes")).toDouble();
    }
    if (pups >= 1)
        return pups == 1 ? QStringLiteral("1 unwanted program found")
                         : QStringLiteral("%1 unwanted programs found").arg(pups);
    if (trials >= 1)
        return trials == 1 ? QStringLiteral("1 trial app the PC maker added")
                           : QStringLiteral("%1 trial apps the PC maker added").arg(trials);
    return QStringLiteral("%1 programs using %2").arg(m_programs->size()).arg(formatBytes(total));
}

// Follows the same order of urgency as statusText(), so a change to one calls for the same change
// in the other, or text and colour will disagree.
cards::Ink UninstallerCard::statusInk() const
{
    if (!m_programs)
        return m_loadError ? Ink::Danger : Ink::Muted;
    bool anyTrial = false;
    for (const QJsonObject &program : *m_programs) {
        if (unwanted(program))
            return Ink::Danger;
        // A trial does not end the loop, because an unwanted program further down still outweighs
        // it.
        anyTrial = anyTrial || trial(program);
    }
    return anyTrial ? Ink::Warning : Ink::Muted;
}

void UninstallerCard::syncStatus()
{
    m_card->setStatus(statusText());
    const Ink ink = statusInk();
    m_card->setDotColor(cards::inkColor(this, ink));
    // The tile warns as the status line does; a list with nothing to warn of keeps the brand gradient.
    if (m_programs && (ink == Ink::Danger || ink == Ink::Warning))
        m_card->setAccent(cards::inkColor(this, ink));
    else
        m_card->setAccent(std::nullopt);
    m_card->setDescription(
        m_programs ? QStringLiteral("Remove apps you no longer use. Each goes to the Trash, then "
                                    "Vantel finds the settings, caches and data it leaves in your "
                                    "Library.")
                   : QStringLiteral("Remove programs you no longer use, and everything they leave "
                                    "behind."));
    // m_loadError is cleared only by a successful load, so after a failure the bar stays hidden
    // through the retries and the status text carries the message.
    m_bar->setVisible(!m_programs && !m_loadError);
    m_loaded->setVisible(m_programs.has_value());
    emit changed();
}

void UninstallerCard::rebuild()
{
    styleField(m_search);
    rebuildBloat();
    rebuildRows();
    syncStatus();
}

void UninstallerCard::rebuildBloat()
{
    // Cleared before the chips are deleted, so that syncing or restyling cannot reach a chip on
    // its way out.
    m_chipBoxes.clear();
    QLayout *flow = m_chips->layout();
    while (QLayoutItem *item = flow->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // deleteLater() waits for the event loop, so without hide() the old chips would stay
            // visible among the new ones until then.
            w->hide();
            w->deleteLater();
        }
        // takeAt() hands over the layout item, which does not own its widget, so the two are freed
        // separately.
        delete item;
    }
    for (const QJsonObject &app : std::as_const(m_bloat)) {
        const QString package = textOf(app, "package");
        auto *chip = new QCheckBox;
        chip->setObjectName(QStringLiteral("bloatChip"));
        // An ampersand in the name is text, not a keyboard shortcut.
        chip->setText(textOf(app, "name").replace(QLatin1Char('&'), QStringLiteral("&&")));
        // Set before the signal is connected, so restoring an earlier choice does not call
        // choosePackage() and emit changed().
        chip->setChecked(m_packages.contains(package));
        chip->setCursor(Qt::PointingHandCursor);
        styleChip(chip);
        connect(chip, &QCheckBox::toggled, this, [this, package](bool on) { choosePackage(package, on); });
        flow->addWidget(chip);
        m_chipBoxes.insert(package, chip);
    }
    m_bloatPanel->setVisible(!m_bloat.isEmpty());
    syncBusy();
}

void UninstallerCard::rebuildRows()
{
    m_rowsById.clear();
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            // Deferred deletion keeps the old row alive until control returns to the event loop,
            // so a row can be replaced while one of its buttons is still handling a click.
            w->deleteLater();
        }
        delete item;
    }
    for (const QJsonObject &program : shown()) {
        QWidget *row = programRow(program);
        m_rows->addWidget(row);
        m_rowsById.insert(idOf(program), row);
    }
    // Counts all matches, not just the rows on show, because "Show all" has to name the full
    // number. During a search the button is hidden, since shown() does not cut the list then.
    const qsizetype matching = ordered().size();
    const bool more = m_searchText.isEmpty() && matching > kFirstRows;
    m_more->setVisible(more);
    m_more->setLabel(m_expanded ? QStringLiteral("Show fewer") : QStringLiteral("Show all %1").arg(matching));
    m_more->setIconName(m_expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"));
    // New buttons know nothing of running actions, so rows rebuilt in the middle of one need their
    // disabled state put back.
    syncBusy();
}

// Builds one row from a snapshot of the program. Nothing in it is updated later except the enabled
// state of its buttons; other changes go through rebuildRows().
QWidget *UninstallerCard::programRow(const QJsonObject &program)
{
    const QString id = idOf(program);
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("programRow"));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 6, 0, 6);
    h->setSpacing(12);
    auto *tile = new cards::IconTile(QStringLiteral("apps"), 34, 10, 18);
    tile->setTint(trial(program) ? Ink::Warning : Ink::Accent, 0.14);
    tile->setObjectName(QStringLiteral("programTile"));
    h->addWidget(tile, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    auto *name = new Text(QString(), 14, 700);
    name->setObjectName(QStringLiteral("programName"));
    name->setOneLine();
    name->setTextAndTip(textOf(program, "name"));
    // As wide as the name needs, cut with an ellipsis when the row is short, the badge right after it.
    name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    name->setMinimumWidth(24);
    nameRow->addWidget(name, 0);
    if (unwanted(program) || trial(program)) {
        auto *badge = new Text(unwanted(program) ? QStringLiteral("UNWANTED") : QStringLiteral("TRIAL"), 10.5,
                               800, unwanted(program) ? Ink::Danger : Ink::Warning);
        badge->setObjectName(QStringLiteral("programBadge"));
        badge->setWrap(false);
        nameRow->addWidget(badge, 0, Qt::AlignVCenter);
    }
    nameRow->addStretch(1);
    texts->addLayout(nameRow);
    // Collects just the facts that are present, warnings first, and joins them with dots. A
    // program with none of them gets no second line.
    QStringList parts;
    if (unwanted(program))
        parts << QStringLiteral("Unwanted: it ") + textOf(program, "pup");
    if (guarded(program))
        parts << QStringLiteral("Protects itself from being uninstalled");
    if (!textOf(program, "publisher").isEmpty())
        parts << textOf(program, "publisher");
    if (program.value(QStringLiteral("installed")).isString())
        parts << QStringLiteral("installed ") + textOf(program, "installed");
    if (!parts.isEmpty()) {
        auto *sub = new Text(QString(), 12, 400, unwanted(program) ? Ink::Danger : Ink::Muted);
        sub->setObjectName(QStringLiteral("programSubtitle"));
        sub->setOneLine();
        sub->setTextAndTip(parts.join(QStringLiteral(" · ")));
        texts->addWidget(sub);
    }
    h->addLayout(texts, 1);

    const double bytes = program.value(QStringLiteral("bytes")).toDouble();
    // An unknown size reads as 0 and is left out, instead of claiming that the program takes up no
    // space.
    if (bytes > 0) {
        auto *size = new Text(formatBytes(bytes), 12.5, 500, Ink::Muted);
        size->setObjectName(QStringLiteral("programSize"));
        size->setWrap(false);
        size->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        h->addWidget(size, 0, Qt::AlignVCenter);
    }

    QPointer<UninstallerCard> self(this);
    // Makes a click handler out of a member coroutine. The handler holds its own copy of the
    // program and passes it on by value, so the coroutine can go on after the row and its buttons
    // have been deleted.
    const auto later = [self, program](QCoro::Task<> (UninstallerCard::*member)(QJsonObject)) {
        return [self, program, member] {
            if (self)
                runInBackground(((*self).*member)(program), QStringLiteral("uninstaller"));
        };
    };
    // Such a program is gone but its leftovers have not been dealt with, for instance because the
    // user chose to keep them. The row stays and offers the search again in place of Uninstall.
    if (m_uninstalled.contains(id)) {
        auto *find = new ActionButton(QStringLiteral("Find leftovers"), QString(), ActionButton::Style::Tonal,
                                      later(&UninstallerCard::findLeftovers));
        find->setObjectName(QStringLiteral("findLeftovers"));
        h->addWidget(find, 0, Qt::AlignVCenter);
    } else {
        auto *remove = new ActionButton(QStringLiteral("Uninstall"), QString(), ActionButton::Style::Outlined,
                                        later(&UninstallerCard::uninstall));
        remove->setObjectName(QStringLiteral("uninstall"));
        h->addWidget(remove, 0, Qt::AlignVCenter);
        // A guarded program without a usable page gets the note in its second line but no remover
        // button.
        if (guarded(program) && removalPage(program)) {
            const QString vendor =
                textOf(program.value(QStringLiteral("protected_removal")).toObject(), "vendor");
            auto *tool =
                new ActionButton(vendor + QStringLiteral("'s remover"), QStringLiteral("open_in_new"),
                                 ActionButton::Style::Tonal, later(&UninstallerCard::openRemovalTool));
            tool->setObjectName(QStringLiteral("removalTool"));
            h->addWidget(tool, 0, Qt::AlignVCenter);
        }
    }
    return row;
}

QStringList UninstallerCard::rowNames() const
{
    QStringList out;
    for (const QJsonObject &program : shown())
        out << textOf(program, "name");
    return out;
}

// Gives null when the program has no row at the moment, for instance because the search filters it
// out or the list is folded, and also when the row lacks that button.
cards::ActionButton *UninstallerCard::buttonOf(const QString &id, const QString &objectName) const
{
    QWidget *row = m_rowsById.value(id);
    return row ? row->findChild<ActionButton *>(objectName) : nullptr;
}

// Derives the enabled state of the buttons from the runner and m_packages. It can be called at any
// time and has to run after a change to the choice, the rows or the running actions.
void UninstallerCard::syncBusy()
{
    for (auto it = m_rowsById.cbegin(); it != m_rowsById.cend(); ++it) {
        const bool busy = m_runner->busy(runKey(it.key()));
        for (ActionButton *button : it.value()->findChildren<ActionButton *>())
            button->setEnabled(!busy);
    }
    const bool removing = m_runner->busy(QStringLiteral("bloat"));
    m_bloatRemove->setBusy(removing, QStringLiteral("Removing…"));
    m_bloatRemove->setLabel(QStringLiteral("Remove %1").arg(m_packages.size()));
    m_bloatRemove->setEnabled(!m_packages.isEmpty() && !removing);
    m_chooseAll->setEnabled(!removing);
}

void UninstallerCard::setSearch(const QString &text)
{
    if (text == m_searchText)
        return;
    // Stored before setText(), because that emits textChanged and calls this method again. The
    // second call finds the text unchanged and returns at once, which ends the loop.
    m_searchText = text;
    if (m_search->text() != text)
        m_search->setText(text);
    rebuildRows();
    emit changed();
}

void UninstallerCard::setSort(const QString &key)
{
    // An unknown key is refused here, since ordered() would quietly treat it as "size".
    if (key != QLatin1String("size") && key != QLatin1String("date") && key != QLatin1String("name"))
        return;
    // Done even when the key stays the same, so the control agrees with m_sortKey after a call
    // from code.
    m_sort->setValue(key);
    if (key == m_sortKey)
        return;
    m_sortKey = key;
    rebuildRows();
    emit changed();
}

void UninstallerCard::setExpanded(bool expanded)
{
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    rebuildRows();
    emit changed();
}

// Called by a chip's signal and by chooseAllPackages(). The set is the source of truth and the
// chip follows it; the blocker below keeps setChecked() from calling back.
void UninstallerCard::choosePackage(const QString &package, bool chosen)
{
    if (chosen)
        m_packages.insert(package);
    else
        m_packages.remove(package);
    if (QCheckBox *chip = m_chipBoxes.value(package)) {
        const QSignalBlocker quiet(chip);
        chip->setChecked(chosen);
    }
    syncBusy();
    emit changed();
}

void UninstallerCard::chooseAllPackages()
{
    // Each app takes the normal path, so choosing eight apps emits changed() eight times.
    for (const QJsonObject &app : std::as_const(m_bloat))
        choosePackage(textOf(app, "package"), true);
}

// Takes the program off the local list without asking the engine again. The header needs its own
// update, because rebuildRows() leaves the counts and the total size alone.
void UninstallerCard::dropProgram(const QString &id)
{
    m_uninstalled.remove(id);
    if (m_programs)
        m_programs->removeIf([&id](const QJsonObject &program) { return idOf(program) == id; });
    rebuildRows();
    syncStatus();
}

QCoro::Task<> UninstallerCard::uninstall(QJsonObject program)
{
    const QString id = idOf(program);
    const QString name = textOf(program, "name");
    if (busy(id))
        co_return;
    QPointer<UninstallerCard> self(this);
    const bool yes = co_await cards::ConfirmDialog::ask(
        this, QStringLiteral("Uninstall %1?").arg(name),
        QStringLiteral(
            "%1 moves to the Trash, where Put Back can return it. Then Vantel looks for the settings and "
            "data it left in your Library.")
            .arg(name),
        QStringLiteral("Uninstall"));
    // The busy test is repeated because the card keeps running while the question is open, and
    // another action on this program may have begun since the first test.
    if (!yes || !self || busy(id))
        co_return;
    QPointer<EngineClient> client = m_client;
    cards::ActionOptions options;
    options.key = runKey(id);
    options.exclusive = false;
    // A coroutine lambda reads its captures from the lambda object and not from its own frame, so
    // that object must last as long as the run. Here it is a local of a frame that waits for the
    // runner to finish.
    const ActionRunner::ActionWithOutcome action = [self, client, program,
                                                    id]() -> QCoro::Task<ActionRunner::Outcome> {
        co_await cards::needClient(client);
        // If this throws, the rest is skipped: the program is not marked as uninstalled and its
        // row keeps the Uninstall button.
        co_await client->uninstallProgram(id);
        if (!self)
            co_return ActionRunner::Outcome{QString(), std::nullopt, std::nullopt};
        // Marked before the search for leftovers, so that if the search fails or the user cancels,
        // the row already offers "Find leftovers" and not a second uninstall.
        self->m_uninstalled.insert(id);
        self->rebuildRows();
        co_return co_await self->leftoversSteps(program);
    };
    co_await m_runner->runWithOutcome(action, std::move(options));
}

// Repeats the second half of uninstall() for a program already marked as gone. It asks nothing
// beforehand, as the dialog in leftoversSteps() lets the user decide before anything is removed.
QCoro::Task<> UninstallerCard::findLeftovers(QJsonObject program)
{
    const QString id = idOf(program);
    if (busy(id))
        co_return;
    QPointer<UninstallerCard> self(this);
    cards::ActionOptions options;
    options.key = runKey(id);
    options.exclusive = false;
    const ActionRunner::ActionWithOutcome action = [self, program]() -> QCoro::Task<ActionRunner::Outcome> {
        if (!self)
            co_return ActionRunner::Outcome{QString(), std::nullopt, std::nullopt};
        co_return co_await self->leftoversSteps(program);
    };
    co_await m_runner->runWithOutcome(action, std::move(options));
}

QCoro::Task<cards::ActionRunner::Outcome> UninstallerCard::leftoversSteps(QJsonObject program)
{
    const QString id = idOf(program);
    const QString name = textOf(program, "name");
    QPointer<UninstallerCard> self(this);
    QPointer<EngineClient> client = m_client;
    // Made while the card still exists. The last toast is sent before self is tested, so by then
    // it could not be built from the card.
    const cards::ToastTarget toasts(this);
    const ActionRunner::Outcome quiet{QString(), std::nullopt, std::nullopt};
    co_await cards::needClient(client);
    const QJsonObject answer = co_await client->leftovers(id);
    if (!self)
        co_return quiet;
    // Stops before the dialog, so the files of a program that is still in place are not offered as
    // leftovers. The row stays, and the user can try again from there.
    if (answer.value(QStringLiteral("still_installed")) == QJsonValue(true))
        co_return ActionRunner::Outcome{
            std::nullopt, QStringLiteral("%1 is still installed. Finish its uninstaller first.").arg(name),
            std::nullopt};
    const QList<QJsonObject> found = mapsIn(answer.value(QStringLiteral("leftovers")));
    // With nothing to remove there is no dialog, and the program leaves the list at once.
    if (found.isEmpty()) {
        toasts.success(QStringLiteral("%1 was removed cleanly. Nothing was left behind.").arg(name),
                       QStringLiteral("All clean"));
        self->dropProgram(id);
        co_return quiet;
    }
    // The dialog belongs to the window and can be destroyed with it during the wait, so it is held
    // by a QPointer and tested before its choices are read.
    QPointer<LeftoversDialog> dialog = new LeftoversDialog(window(), name, found);
    const int result = co_await cards::waitForDialog(dialog);
    const QStringList chosen = dialog ? dialog->chosen() : QStringList();
    if (dialog)
        dialog->deleteLater();
    // Keeping the leftovers ends here without dropProgram(), so the row stays with its "Find
    // leftovers" button.
    if (result != QDialog::Accepted || chosen.isEmpty() || !self)
        co_return quiet;
    // The dialog may have been open for a long time, so the client is waited for again before the
    // second request.
    co_await cards::needClient(client);
    const QJsonObject removed = co_await client->removeLeftovers(id, chosen);
    toasts.success(QStringLiteral("Moved %1 leftovers to the Trash.")
                       .arg(countOf(removed.value(QStringLiteral("moved")))),
                   QStringLiteral("Leftovers removed"));
    if (self)
        self->dropProgram(id);
    co_return quiet;
}

QCoro::Task<> UninstallerCard::openRemovalTool(QJsonObject program)
{
    const QString id = idOf(program);
    const std::optional<QUrl> page = removalPage(program);
    // Tests the page again instead of relying on the button having been shown, because this method
    // takes whatever program it is given.
    if (!page || busy(id))
        co_return;
    const QString name = textOf(program, "name");
    const QString vendor = textOf(program.value(QStringLiteral("protected_removal")).toObject(), "vendor");
    const QString url = textOf(program.value(QStringLiteral("protected_removal")).toObject(), "url");
    QPointer<UninstallerCard> self(this);
    // The message names the host, so the user sees where the browser will go. arg() with several
    // strings fills the places in one pass, so a program name that contains "%2" is not itself
    // replaced.
    const bool yes = co_await cards::ConfirmDialog::ask(
        this, QStringLiteral("Open %1's removal tool?").arg(vendor),
        QStringLiteral(
            "%1 protects itself from being uninstalled normally, so its own uninstaller may not fully work. "
            "%2 publishes a standalone tool built to remove it completely; this opens that page on %3 in "
            "your browser so you can download and run it yourself.")
            .arg(name, vendor, page->host()),
        QStringLiteral("Open page"));
    if (!yes || !self)
        co_return;
    QPointer<EngineClient> client = m_client;
    cards::ActionOptions options;
    options.key = runKey(id);
    options.exclusive = false;
    // Captures the client and the text of the URL but not the card, since nothing here touches the
    // card's members.
    const ActionRunner::Action action = [client, url]() -> QCoro::Task<> {
        co_await cards::needClient(client);
        co_await client->openRemovalTool(url);
    };
    co_await m_runner->run(action, std::move(options));
}

QCoro::Task<> UninstallerCard::removeBloat()
{
    if (m_packages.isEmpty() || m_runner->busy(QStringLiteral("bloat")))
        co_return;
    // Fixed before the wait, so chips toggled during the removal do not change what was asked for.
    // Going through m_bloat gives the order of the chips, which the set alone could not.
    QStringList packages;
    for (const QJsonObject &app : std::as_const(m_bloat))
        if (m_packages.contains(textOf(app, "package")))
            packages << textOf(app, "package");
    QPointer<UninstallerCard> self(this);
    QPointer<EngineClient> client = m_client;
    cards::ActionOptions options;
    options.key = QStringLiteral("bloat");
    options.exclusive = false;
    // Lets the runner fetch the list anew through load(), which also rebuilds the chips from what
    // the engine still offers.
    options.reload = [self]() -> QCoro::Task<> {
        if (self)
            co_await self->load();
    };
    const ActionRunner::ActionWithOutcome action = [self, client,
                                                    packages]() -> QCoro::Task<ActionRunner::Outcome> {
        co_await cards::needClient(client);
        const QJsonObject answer = co_await client->removeBloatware(packages);
        if (self) {
            // Reached only if the engine answered without an exception. After a failure the choice
            // is kept, so the user can try again without picking the apps once more.
            self->m_packages.clear();
            self->syncBusy();
        }
        co_return ActionRunner::Outcome{
            QStringLiteral(
                "Removed %1 preinstalled apps. You can get any of them back from the Microsoft Store.")
                .arg(countOf(answer.value(QStringLiteral("removed")))),
            std::nullopt, std::nullopt};
    };
    co_await m_runner->runWithOutcome(action, std::move(options));
}

void UninstallerCard::changeEvent(QEvent *event)
{
    // Palette events can arrive while the constructor is still running. m_card is created after
    // the search field, so once it is set both can be used.
    if (event->type() == QEvent::PaletteChange && m_card) {
        styleField(m_search);
        for (QCheckBox *chip : std::as_const(m_chipBoxes))
            styleChip(chip);
        // Sets the dot alone. Calling syncStatus() instead would also emit changed(), although no
        // data has changed.
        m_card->setDotColor(cards::inkColor(this, statusInk()));
    }
    QWidget::changeEvent(event);
}

} // namespace vantel
