/*
 * Turns a scan record into the wording, colours and widgets of the followed scan, and a threat
 * into its tile. The free functions choose texts and shield states. setScan() stores the record
 * with the two button actions, updates headline, shield, bar and file line, and calls restyle(),
 * which refills the counters from the stored record. A palette change can therefore redraw the
 * panel without a new record. No timer runs here, so the elapsed time moves on only when setScan()
 * or restyle() runs. A threat tile takes its content once, at construction, and later only
 * recolours itself.
 */
#include "features/scan/scan_progress_panel.h"

#include "core/engine/document_fields.h"
#include "core/engine/engine_exception.h"
#include "core/format/format.h"
#include "kit/theme/app_theme.h"
#include "kit/theme/shield_colors.h"
#include "kit/widgets/glass_panel.h"
#include "kit/widgets/kit_paint.h"
#include "kit/widgets/state_shield.h"
#include "kit/widgets/text_block.h"
#include "kit/page/card_kit.h"
#include "features/scan/scan_widgets.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace vantel {

using namespace scanui;

namespace {

// The longest list restyle() builds has five entries: files, threats, time, time left and
// progress. Its loop runs over the slots, so a sixth entry would be dropped silently unless this
// number grows too.
constexpr int kCounterSlots = 5;

QFont spaced(QFont font, qreal spacing)
{
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return font;
}

// Two is a minimum width, not a limit: 5 gives "05" and 125 stays "125".
QString twoDigits(qint64 value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

// Rounds in two stages, first to whole minutes and then, from ten minutes up, to steps of five.
// For example, 89 s gives 1 min and 90 s gives 2 min.
QString roughDuration(qint64 seconds)
{
    if (seconds < 60)
        return QStringLiteral("Under a minute");
    // std::round takes halves away from zero.
    auto m = qint64(std::round(double(seconds) / 60.0));
    // This must come before the split into hours, because it can lift a value to 60: 3480 s is 58
    // min, 58 / 5 rounds to 12, and 12 * 5 = 60 reads "About 1 h" instead of "About 60 min".
    if (m >= 10)
        m = qint64(std::round(double(m) / 5.0)) * 5;
    if (m < 60)
        return QStringLiteral("About %1 min").arg(m);
    // The value is a multiple of five by now, so the remainder is too: 4000 s rounds to 67 min,
    // then to 65, and reads "About 1 h 5 min".
    const qint64 h = m / 60;
    const qint64 r = m % 60;
    if (r == 0)
        return QStringLiteral("About %1 h").arg(h);
    return QStringLiteral("About %1 h %2 min").arg(h).arg(r);
}

// The threat count decides the outcome only for a completed scan. A cancelled scan that had
// already found threats still reads "Scan stopped"; the Threats counter beside it shows the
// number.
ScanOutcome scanOutcome(const ScanRecord &record)
{
    const QString &status = record.status();
    if (status == QLatin1String("running"))
        return {ProtectionState::Protected, QStringLiteral("Scanning your computer")};
    if (status == QLatin1String("completed")) {
        if (record.threatsFound() < 1)
            return {ProtectionState::Protected, QStringLiteral("No threats found")};
        if (record.threatsFound() == 1)
            return {ProtectionState::Threat, QStringLiteral("1 threat found")};
        return {ProtectionState::Threat, QStringLiteral("%1 threats found").arg(record.threatsFound())};
    }
    if (status == QLatin1String("cancelled"))
        return {ProtectionState::Attention, QStringLiteral("Scan stopped")};
    // Catches every status not named above, unknown ones included, so a new status never shows as
    // a protected state.
    return {ProtectionState::Attention, QStringLiteral("The scan could not finish")};
}

// The error text only selects a headline by exact comparison and is never shown itself. Both cases
// use Attention, as neither success nor a threat is known.
ScanOutcome unreadScanOutcome(const QString &error)
{
    if (error == engine_messages::notRunning)
        return {ProtectionState::Attention, QStringLiteral("The Vantel engine cannot be reached")};
    return {ProtectionState::Attention, QStringLiteral("The scan's progress can't be read right now")};
}

// A kind that is not recognised is labelled as a custom scan instead of leaving the line empty.
QString scanKindLabel(const QString &kind)
{
    if (kind == QLatin1String("quick"))
        return QStringLiteral("Smart Scan");
    if (kind == QLatin1String("full"))
        return QStringLiteral("Full scan");
    if (kind == QLatin1String("usb"))
        return QStringLiteral("External drive scan");
    return QStringLiteral("Custom scan");
}

std::optional<QString> scanTimeText(const ScanRecord &record, const QDateTime &now)
{
    const std::optional<QDateTime> start = fields::localTime(record.startedAt());
    if (!start)
        return std::nullopt;
    // A finish time in the record wins over the running state. If it is there but can't be read,
    // the end stays empty and no time is shown, even for a running scan.
    std::optional<QDateTime> end;
    if (record.finishedAt())
        end = fields::localTime(*record.finishedAt());
    else if (record.running())
        end = now;
    // A scan that has stopped without saying when: measuring up to now would keep its time growing for ever.
    if (!end)
        return std::nullopt;
    // A start later than the end, for example after the clock was set back, counts as zero and
    // gives "00:00". Minutes are not split into hours: 3725 s gives 62 and 5, so "62:05".
    const qint64 seconds = std::max<qint64>(0, start->secsTo(*end));
    return twoDigits(seconds / 60) + QLatin1Char(':') + twoDigits(seconds % 60);
}

// Prefers the scan's own estimate, then the usual duration, then a waiting text. The label changes
// with the source because the usual duration is a total and does not count down.
std::pair<QString, QString> timeLeftCounter(const ScanRecord &record)
{
    if (record.secondsLeft())
        return {QStringLiteral("Time left"), roughDuration(*record.secondsLeft())};
    if (record.usualSeconds())
        return {QStringLiteral("Usually takes"), roughDuration(*record.usualSeconds())};
    return {QStringLiteral("Time left"), QStringLiteral("Estimating…")};
}

// ---- ScanCounter ----

ScanCounter::ScanCounter(const QString &label, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    m_label = plainLabel(label.toUpper(), spaced(AppTheme::body(10.5, 600), 1.1), this);
    m_value = plainLabel(QString(), AppTheme::body(22, 700), this);
    m_label->setObjectName(QStringLiteral("counterLabel"));
    m_value->setObjectName(QStringLiteral("counterValue"));
    column->addWidget(m_label);
    column->addWidget(m_value);
}

// Shows the label in capitals but keeps its original spelling in the accessible name, which
// label() reads back. Colours are set on each call, so restyle() needs no separate pass over the
// counters.
void ScanCounter::setCounter(const QString &label, const QString &value, const QColor &color)
{
    m_label->setText(label.toUpper());
    m_value->setText(value);
    m_label->setAccessibleName(label);
    setAccessibleName(label + QStringLiteral(": ") + value);
    setTextColor(m_label, ShieldColors::of(this).muted);
    setTextColor(m_value, color);
    // Values change width as they grow, so the surrounding layout has to measure the counter
    // again.
    updateGeometry();
}

QString ScanCounter::label() const
{
    return m_label->accessibleName();
}

QString ScanCounter::value() const
{
    return m_value->text();
}

// ---- ScanProgressPanel ----

ScanProgressPanel::ScanProgressPanel(QWidget *parent)
    : QWidget(parent), m_now([] { return QDateTime::currentDateTime(); })
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    m_shield = new StateShield(ProtectionState::Protected, 150, false, row);
    h->addWidget(m_shield, 0, Qt::AlignVCenter);
    h->addSpacing(8);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The column stands centred beside the shield; its texts keep their own heights.
    column->addStretch(1);
    m_kind = plainLabel(QString(), spaced(AppTheme::body(11, 700), 1.4), row);
    m_kind->setObjectName(QStringLiteral("scanKind"));
    column->addWidget(m_kind);
    column->addSpacing(6);
    m_headline = plainLabel(QString(), AppTheme::brand(24, 600, -0.4), row);
    m_headline->setObjectName(QStringLiteral("scanHeadline"));
    m_headline->setWordWrap(true);
    column->addWidget(m_headline);
    column->addSpacing(16);

    auto *counterBox = new QWidget(row);
    auto *flow = new cards::FlowLayout(counterBox, 36, 12);
    // The slots are created once and reused: restyle() fills, shows and hides them, so updating a
    // running scan does not create or delete widgets.
    for (int i = 0; i < kCounterSlots; ++i) {
        auto *counter = new ScanCounter(QString(), counterBox);
        flow->addWidget(counter);
        m_counters << counter;
    }
    column->addWidget(counterBox);

    m_bar = new ProgressLine;
    // The bar sits in a box that holds its top gap. Hiding the box removes the gap as well, where
    // hiding the bar alone would leave a hole above the buttons.
    m_barBox = spacedAbove(m_bar, 16, row);
    column->addWidget(m_barBox);

    m_file = new TextBlock;
    m_file->setObjectName(QStringLiteral("currentFile"));
    m_file->setFont(AppTheme::body(12));
    m_file->setWrap(false);
    m_file->setMaxLines(1);
    // The width hint is ignored so that a long path can't widen the panel or make it jump from
    // file to file.
    m_file->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_fileBox = spacedAbove(m_file, 8, row);
    column->addWidget(m_fileBox);

    column->addSpacing(14);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    // The button gets an empty action because the real one changes with each setScan(). The click
    // handler below looks up the stored action at the moment of the click.
    m_stop = new cards::ActionButton(QStringLiteral("Stop scan"), QStringLiteral("stop_rounded"),
                                     cards::ActionButton::Style::Tonal, [] {}, row);
    m_stop->setObjectName(QStringLiteral("stopScan"));
    m_newScan = new cards::ActionButton(QStringLiteral("New scan"), QStringLiteral("replay_rounded"),
                                        cards::ActionButton::Style::Outlined, [] {}, row);
    m_newScan->setObjectName(QStringLiteral("newScan"));
    buttons->addWidget(m_stop);
    buttons->addWidget(m_newScan);
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addStretch(1);
    h->addLayout(column, 1);

    // The busy check keeps a second click from asking for another stop while the first is still
    // under way.
    connect(m_stop, &QAbstractButton::clicked, this, [this] {
        if (m_stopAction && !m_stop->busy())
            m_stopAction();
    });
    connect(m_newScan, &QAbstractButton::clicked, this, [this] {
        if (m_newScanAction)
            m_newScanAction();
    });

    m_panel = new GlassPanel(row, QMargins(16, 16, 28, 16), this);
    m_panel->setObjectName(QStringLiteral("scanProgress"));
    outer->addWidget(m_panel);
    // No record is stored yet, so this call sets the base colours and hides the counters.
    restyle();
}

ScanProgressPanel::~ScanProgressPanel() = default;

void ScanProgressPanel::setScan(const ScanRecord &record, std::function<void()> stop,
                                std::function<void()> newScan, bool cancelling,
                                const std::optional<QString> &progressError)
{
    // Stored first because restyle(), called further down, reads the record from the member and
    // not from the parameter.
    m_record = record;
    m_stopAction = std::move(stop);
    m_newScanAction = std::move(newScan);
    const bool running = record.running();
    // A running scan whose progress cannot be read is not shown as going on with a green shield.
    const bool unread = running && progressError.has_value();
    const ScanOutcome outcome = unread ? unreadScanOutcome(*progressError) : scanOutcome(record);

    m_kind->setText(scanKindLabel(record.kind()).toUpper());
    m_kind->setAccessibleName(scanKindLabel(record.kind()));
    m_headline->setText(outcome.headline);
    m_shield->setState(outcome.state);
    // The sweep stands for visible progress, so it stops as soon as progress can't be read,
    // although the record still says running.
    m_shield->setSweeping(running && !unread);
    m_shield->setAccessibleName(outcome.headline);

    m_threatsDanger = record.threatsFound() >= 1;
    restyle();

    // Converts percent to a fraction, so 42 becomes 0.42. Without a percentage the bar gets no
    // value, which is kept distinct from 0.
    m_bar->setValue(record.percent() ? std::optional<double>(double(*record.percent()) / 100.0) : std::nullopt);
    m_barBox->setVisible(running);
    // A record may still name a file after the scan has ended, so the running state is checked
    // too. Otherwise the text is cleared and the line's box hidden.
    const bool showFile = running && record.currentFile().has_value();
    m_file->setText(showFile ? *record.currentFile() : QString());
    m_file->setToolTip(QString());
    m_fileBox->setVisible(showFile);

    // Whether a button shows depends only on whether its action was given: an empty function hides
    // it.
    m_stop->setVisible(bool(m_stopAction));
    m_stop->setBusy(cancelling, QStringLiteral("Stopping…"));
    m_newScan->setVisible(bool(m_newScanAction));
    updateGeometry();
}

// Reapplies the theme colours and rebuilds the counter list. It runs from the constructor, from
// setScan() and on a palette change, so it must cope with having no record.
void ScanProgressPanel::restyle()
{
    const ShieldColors &c = ShieldColors::of(this);
    const ThemeData theme = AppTheme::of(this);
    setTextColor(m_kind, c.accent);
    setTextColor(m_headline, theme.onSurface);
    m_file->setColor(c.muted);
    if (!m_record) {
        for (ScanCounter *counter : m_counters)
            counter->hide();
        return;
    }
    const ScanRecord &r = *m_record;
    // The order of this list is the order on screen. Entries fill the slots from the first on, so
    // when the time is missing the later counters move up and leave no gap.
    QList<std::tuple<QString, QString, QColor>> shown;
    shown.append({QStringLiteral("Files checked"), groupedDigits(r.filesScanned()), theme.onSurface});
    shown.append({QStringLiteral("Threats"), QString::number(r.threatsFound()),
                  r.threatsFound() < 1 ? c.success : c.danger});
    // Reads the clock anew on each call, so a running scan's time is current at every refresh.
    if (const auto time = scanTimeText(r, m_now()))
        shown.append({QStringLiteral("Time"), *time, theme.onSurface});
    if (r.running()) {
        const auto [label, value] = timeLeftCounter(r);
        shown.append({label, value, theme.onSurface});
        if (r.percent())
            shown.append({QStringLiteral("Progress"), QString::number(*r.percent()) + QLatin1Char('%'), theme.onSurface});
    }
    // Slots beyond the end of the list are hidden, for example the time-left and progress ones
    // once a scan has ended.
    for (int i = 0; i < m_counters.size(); ++i) {
        ScanCounter *counter = m_counters.at(i);
        if (i < shown.size()) {
            const auto &[label, value, color] = shown.at(i);
            counter->setCounter(label, value, color);
            counter->show();
        } else {
            counter->hide();
        }
    }
}

void ScanProgressPanel::changeEvent(QEvent *event)
{
    // The colours come from the theme and are copied into the child widgets, so they have to be
    // fetched again. restyle() sets palettes on children only, so it does not trigger this event
    // on the panel itself.
    if (event->type() == QEvent::PaletteChange)
        restyle();
    QWidget::changeEvent(event);
}

QString ScanProgressPanel::kindText() const
{
    return m_kind->text();
}

QString ScanProgressPanel::headline() const
{
    return m_headline->text();
}

ProtectionState ScanProgressPanel::shieldState() const
{
    return m_shield->state();
}

bool ScanProgressPanel::sweeping() const
{
    return m_shield->sweeping();
}

QList<std::pair<QString, QString>> ScanProgressPanel::counters() const
{
    // isHidden() reports only an explicit hide, so the answer is right even while the panel or its
    // window is not on screen; isVisible() would be false then. progressShown() and currentFile()
    // rely on the same rule.
    QList<std::pair<QString, QString>> out;
    for (ScanCounter *counter : m_counters)
        if (!counter->isHidden())
            out.append({counter->label(), counter->value()});
    return out;
}

std::optional<double> ScanProgressPanel::progressValue() const
{
    return m_bar->value();
}

bool ScanProgressPanel::progressShown() const
{
    return !m_barBox->isHidden();
}

std::optional<QString> ScanProgressPanel::currentFile() const
{
    if (m_fileBox->isHidden())
        return std::nullopt;
    return m_file->text();
}

// ---- ThreatTile ----

ThreatTile::ThreatTile(const Threat &threat, QWidget *parent) : QWidget(parent), m_threat(threat)
{
    // Any verdict other than "malicious" gets the question icon here and the warning colour in
    // restyle(); both tests must stay in step.
    const bool malicious = threat.verdict() == QLatin1String("malicious");
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(16, 8, 16, 8);
    h->setSpacing(16);
    m_icon = new cards::IconTile(malicious ? QStringLiteral("bug_report_rounded") : QStringLiteral("help_outline_rounded"),
                          38, 10, 20, this);
    h->addWidget(m_icon, 0, Qt::AlignVCenter);

    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    m_name = plainLabel(threat.threatName(), AppTheme::body(14.5, 600), this);
    m_name->setObjectName(QStringLiteral("threatName"));
    // A long threat name is cut off instead of pushing the pill out of the tile.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(m_name);
    // Without an explanation no widget is made and the pointer stays null, which restyle() has to
    // check.
    if (threat.explanation()) {
        m_explanation = new TextBlock(*threat.explanation(), this);
        m_explanation->setObjectName(QStringLiteral("threatExplanation"));
        m_explanation->setFont(AppTheme::body(13));
        m_explanation->setLineHeight(1.35);
        column->addWidget(m_explanation);
    }
    m_path = new TextBlock(threat.path(), this);
    m_path->setObjectName(QStringLiteral("threatPath"));
    m_path->setFont(AppTheme::body(12.5));
    m_path->setWrap(false);
    m_path->setMaxLines(1);
    m_path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(m_path);
    h->addLayout(column, 1);

    m_pill = new Pill(this);
    m_pill->setObjectName(QStringLiteral("threatPill"));
    h->addWidget(m_pill, 0, Qt::AlignVCenter);
    setAccessibleName(threat.threatName());
    // Must come last, as it uses the icon, texts and pill made above and is what gives the pill
    // its text.
    restyle();
}

QString ThreatTile::pillText() const
{
    return m_pill->text();
}

QColor ThreatTile::pillColor() const
{
    return m_pill->textColor();
}

void ThreatTile::restyle()
{
    const ShieldColors &c = ShieldColors::of(this);
    const QColor colour = m_threat.verdict() == QLatin1String("malicious") ? c.danger : c.warning;
    m_icon->setTintColor(colour, 0.14);
    setTextColor(m_name, AppTheme::of(this).onSurface);
    if (m_explanation)
        m_explanation->setColor(AppTheme::of(this).onSurface);
    m_path->setColor(c.muted);
    // Quarantine changes only the pill, to a green "Quarantined"; the icon keeps the colour of the
    // verdict. Otherwise the pill shows the verdict text as it stands in the record.
    if (m_threat.quarantineId())
        m_pill->setPill(QStringLiteral("Quarantined"), c.success, kit::faded(c.success, 0.14), 600);
    else
        m_pill->setPill(m_threat.verdict(), colour, kit::faded(colour, 0.14), 600);
}

void ThreatTile::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        restyle();
    QWidget::changeEvent(event);
}

} // namespace vantel
