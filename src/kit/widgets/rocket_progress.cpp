/*
 * Runs a job behind a modal checklist dialog and hands back its result. The first paint queues
 * run(), which starts the job through driveJob() and moves the checklist on by timer, not by the
 * job's real progress; the last row spins until the job ends. JobState is shared between job and
 * dialog, so the job can finish after the dialog has closed, and a failure nobody saw is logged.
 * Changes of state are followed by refresh(), which updates rows, texts, button and height.
 * closeWith() ends the dialog, and showAndWait() passes its result to the caller.
 */
#include "kit/widgets/rocket_progress.h"

#include "kit/page/dialog_wait.h"

#include "core/activity_monitor.h"
#include "core/crash_log.h"
#include "kit/theme/app_theme.h"
#include "kit/theme/shield_colors.h"
#include "kit/widgets/frame_ticker.h"
#include "kit/scenes/mongoose_flight.h"

#include <QCloseEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

#include <cmath>
#include <coroutine>
#include <stdexcept>
#include <vector>

namespace vantel {

namespace rocket_detail {

// Where a job's failure is logged when the dialog that ran it has gone before it could show it.
const QString kLogPlace = QStringLiteral("progress dialog");

// The outcome of the job, kept apart from the dialog: the job runs on after the dialog has closed.
struct JobState
{
    // Set after value or error, so whoever finds it true can read the outcome.
    bool finished = false;
    std::any value;
    std::exception_ptr error;
    bool shown = false;     // the dialog has shown the failure
    bool abandoned = false; // the dialog has closed or gone
    std::vector<std::coroutine_handle<>> waiters;

    // Awaiter for the job's end. It holds a plain pointer, so a waiting coroutine must keep its
    // own shared_ptr to the state, as run() does. If the job has already finished, the coroutine
    // does not suspend.
    struct Ended
    {
        JobState *state;
        bool await_ready() const noexcept { return state->finished; }
        void await_suspend(std::coroutine_handle<> waiter) { state->waiters.push_back(waiter); }
        void await_resume() const noexcept {}
    };
    Ended ended() { return Ended{this}; }

    // A failure that no one will see on screen is not lost: it goes to the error log.
    void logIfUnseen() const
    {
        // Called by driveJob() when the job ends and by abandonJob() when the dialog goes. The
        // earlier of the two finds finished or abandoned still false, so the later one logs, and a
        // failure is recorded at most once.
        if (finished && error && abandoned && !shown)
            CrashLog::record(kLogPlace, error);
    }
};

namespace {

// Runs the job to its end, counted as one activity, whatever becomes of the dialog.
QCoro::Task<> driveJob(std::shared_ptr<JobState> state, RocketProgressDialog::Job job)
{
    // Both parameters are copies in the coroutine frame, so the state and the job's captures live
    // until the job ends, even without the dialog. An empty job throws inside the try and so
    // counts as an ordinary failure.
    try {
        if (!job)
            throw std::logic_error("The progress dialog was given no job.");
        state->value = co_await ActivityMonitor::instance().run(job());
    } catch (...) {
        state->error = std::current_exception();
    }
    state->finished = true;
    state->logIfUnseen();
    // The list is emptied before the first resume, because a resumed coroutine runs right here,
    // inside the loop, and could touch it.
    for (std::coroutine_handle<> waiter : std::exchange(state->waiters, {}))
        waiter.resume();
}

QCoro::Task<> pause(std::function<QCoro::Task<>(std::chrono::milliseconds)> sleep, std::chrono::milliseconds wait)
{
    if (sleep)
        co_await sleep(wait);
    else
        co_await QCoro::sleepFor(wait);
}

} // namespace
} // namespace rocket_detail

namespace {

// The 22 × 22 mark in front of a row: a filled round check, a busy spinner or an empty circle.
class StepMark : public QWidget
{
public:
    explicit StepMark(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(22, 22);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAccessibleName(RocketProgressDialog::tr("Not started"));
    }
    // The ticker's callback captures this, so it must be removed before the widget goes.
    ~StepMark() override { stopSpinning(); }

    void setMark(RocketProgressDialog::Mark mark)
    {
        if (m_mark == mark)
            return;
        m_mark = mark;
        setAccessibleName(mark == RocketProgressDialog::Mark::Finished  ? RocketProgressDialog::tr("Finished")
                          : mark == RocketProgressDialog::Mark::Running ? RocketProgressDialog::tr("In progress")
                                                                        : RocketProgressDialog::tr("Not started"));
        syncSpinning();
        update();
    }

protected:
    void showEvent(QShowEvent *) override { syncSpinning(); }
    void hideEvent(QHideEvent *) override { stopSpinning(); }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ShieldColors &colors = ShieldColors::of(this);
        const QPointF centre(11, 11);
        switch (m_mark) {
        case RocketProgressDialog::Mark::Finished: {
            // A filled disc with the check mark cut out of it.
            QPainterPath disc;
            disc.addEllipse(centre, 9.2, 9.2);
            QPainterPath check;
            check.moveTo(6.6, 11.2);
            check.lineTo(9.6, 14.2);
            check.lineTo(15.6, 8.2);
            QPainterPathStroker stroker;
            stroker.setWidth(2.1);
            stroker.setCapStyle(Qt::SquareCap);
            stroker.setJoinStyle(Qt::MiterJoin);
            // Subtracting the stroked check leaves a real hole, so the background shows through
            // whatever its colour.
            p.fillPath(disc.subtracted(stroker.createStroke(check)), colors.success);
            break;
        }
        case RocketProgressDialog::Mark::Running: {
            // An arc that grows and shrinks while it turns, like the platform's busy indicator.
            const double t = m_elapsedMs / 1333.0;
            const double cycle = t - std::floor(t);
            const auto ease = [](double v) { return v * v * (3 - 2 * v); };
            // In a cycle of 1333 ms the arc opens during the first half and closes during the
            // second. At 560 ms cycle is 0.42 and grow about 0.93, which gives a sweep of about
            // 253 degrees.
            const double grow = cycle < 0.5 ? ease(cycle * 2) : 1 - ease((cycle - 0.5) * 2);
            const double sweep = 18 + 252 * grow;
            const double start = std::fmod(m_elapsedMs * 0.3 + (cycle < 0.5 ? 0 : 252 * ease((cycle - 0.5) * 2)),
                                           360.0);
            p.setPen(QPen(colors.brand, 2.5, Qt::SolidLine, Qt::FlatCap));
            const double r = (22 - 2.5) / 2;
            // Qt counts arc angles in sixteenths of a degree and counter-clockwise, hence the
            // factor 16 and the minus signs for a clockwise turn.
            p.drawArc(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), int(-start * 16), int(-sweep * 16));
            break;
        }
        case RocketProgressDialog::Mark::Waiting:
            p.setPen(QPen(colors.muted, 1.85));
            p.drawEllipse(centre, 8.3, 8.3);
            break;
        }
    }

private:
    // Frames are requested just while the mark is Running and the widget visible; showEvent()
    // comes here to resume after a hide.
    void syncSpinning()
    {
        if (m_mark == RocketProgressDialog::Mark::Running && isVisible())
            startSpinning();
        else
            stopSpinning();
    }
    void startSpinning()
    {
        // 0 means not registered. A second add() would overwrite the first id, and that callback
        // could no longer be removed.
        if (m_ticker != 0)
            return;
        m_ticker = FrameTicker::instance().add([this](qint64 elapsed) {
            m_elapsedMs = double(elapsed) + kSpinnerStartMs;
            update();
        });
    }
    void stopSpinning()
    {
        if (m_ticker == 0)
            return;
        FrameTicker::instance().remove(m_ticker);
        m_ticker = 0;
    }

    // The spinner starts with its arc well open, so even its first frame reads as a busy mark.
    static constexpr double kSpinnerStartMs = 560;

    RocketProgressDialog::Mark m_mark = RocketProgressDialog::Mark::Waiting;
    int m_ticker = 0;
    double m_elapsedMs = kSpinnerStartMs;
};

// One checklist row: its mark and its text, fading to its opacity over 300 ms.
class StepRow : public QWidget
{
public:
    explicit StepRow(QWidget *parent) : QWidget(parent)
    {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        m_mark = new StepMark(this);
        m_text = new QLabel(this);
        m_text->setTextFormat(Qt::PlainText);
        m_text->setWordWrap(true);
        layout->addWidget(m_mark, 0, Qt::AlignVCenter);
        layout->addWidget(m_text, 1);
        m_effect = new QGraphicsOpacityEffect(this);
        m_effect->setOpacity(1);
        m_effect->setEnabled(false);
        setGraphicsEffect(m_effect);
        m_fade = new QPropertyAnimation(m_effect, "opacity", this);
        m_fade->setDuration(300);
        QObject::connect(m_fade, &QPropertyAnimation::finished, this, [this] {
            // A row at full opacity draws straight, without the effect's offscreen pass.
            if (m_opacity >= 1)
                m_effect->setEnabled(false);
        });
    }

    void set(const RocketProgressDialog::Row &row, const QColor &textColor, bool animate)
    {
        m_row = row;
        m_mark->setMark(row.mark);
        m_text->setText(row.text);
        QFont font = AppTheme::body(14, row.weight);
        m_text->setFont(font);
        QPalette palette = m_text->palette();
        palette.setColor(QPalette::WindowText, textColor);
        m_text->setPalette(palette);
        fadeTo(row.opacity, animate);
    }

    const RocketProgressDialog::Row &row() const { return m_row; }

private:
    void fadeTo(double opacity, bool animate)
    {
        // m_opacity is the target, not what is on screen. refresh() passes the same target
        // repeatedly, and returning here lets a fade under way run on instead of starting over.
        if (opacity == m_opacity)
            return;
        // Read before the effect is enabled below. A fade that interrupts another starts from the
        // opacity now on screen, so it does not jump; with the effect off, the row stands at its
        // last target.
        const double from = m_effect->isEnabled() ? m_effect->opacity() : m_opacity;
        m_opacity = opacity;
        m_fade->stop();
        m_effect->setEnabled(true);
        if (!animate) {
            m_effect->setOpacity(opacity);
            m_effect->setEnabled(opacity < 1);
            return;
        }
        m_fade->setStartValue(from);
        m_fade->setEndValue(opacity);
        m_fade->start();
    }

    StepMark *m_mark;
    QLabel *m_text;
    QGraphicsOpacityEffect *m_effect;
    QPropertyAnimation *m_fade;
    double m_opacity = 1;
    RocketProgressDialog::Row m_row{};
};

// Centred text with a line height of 1.4 times its size.
class SpacedText : public QWidget
{
public:
    explicit SpacedText(QWidget *parent) : QWidget(parent)
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        QSizePolicy policy = sizePolicy();
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    void setText(const QString &text)
    {
        m_text = text;
        setAccessibleName(text);
        updateGeometry();
        update();
    }
    const QString &text() const { return m_text; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return int(std::ceil(lay(width, nullptr))); }
    QSize sizeHint() const override { return {300, heightForWidth(300)}; }
    QSize minimumSizeHint() const override { return {40, heightForWidth(300)}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        lay(width(), &p);
    }

private:
    double lineHeight() const
    {
        // QFontInfo gives the size in pixels even where the font was set in points. A size of 14
        // pixels makes a step of 19.6.
        const QFontInfo info(font());
        return 1.4 * info.pixelSize();
    }

    // Measures and, given a painter, also draws with the same line breaks, so heightForWidth()
    // matches what is painted. Three lines at a step of 19.6 return 58.8, which it rounds up to
    // 59.
    double lay(int width, QPainter *painter) const
    {
        QString text = m_text;
        // QTextLayout does not break at a newline character, whereas a line separator forces a new
        // line.
        text.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextLayout layout(text, font());
        QTextOption option(Qt::AlignHCenter);
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        const double step = lineHeight();
        double y = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max(1, width));
            line.setPosition(QPointF(0, y + (step - line.height()) / 2));
            y += step;
        }
        layout.endLayout();
        if (painter)
            layout.draw(painter, QPointF(0, 0));
        return y;
    }

    QString m_text;
};

// The success box: a rounded fill of the success colour at 12 % holding the summary.
class SummaryBox : public QWidget
{
public:
    explicit SummaryBox(QWidget *parent) : QWidget(parent)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 14, 16, 14);
        m_text = new SpacedText(this);
        m_text->setFont(AppTheme::body(14, 600));
        layout->addWidget(m_text);
    }

    void set(const QString &text, const QColor &textColor)
    {
        QPalette palette = m_text->palette();
        palette.setColor(QPalette::WindowText, textColor);
        m_text->setPalette(palette);
        m_text->setText(text);
    }
    QString text() const { return m_text->text(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(ShieldColors::of(this).success, 0.12));
        p.drawRoundedRect(QRectF(rect()), 14, 14);
    }

private:
    SpacedText *m_text;
};

QString rgba(const QColor &c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

constexpr int kWidth = 380;
constexpr int kRadius = 24;

} // namespace

// ---- RocketProgressDialog ----------------------------------------------------------------------------------------

RocketProgressDialog::RocketProgressDialog(QWidget *parent, QString title, QList<RocketStep> steps, Job task,
                                           Summary summary, Cancel onCancel, RocketTimings timings)
    : QDialog(parent ? parent->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint),
      m_title(std::move(title)), m_steps(std::move(steps)), m_task(std::move(task)), m_summary(std::move(summary)),
      m_onCancel(std::move(onCancel)), m_timings(std::move(timings))
{
    // The window is a rectangle but paintEvent() draws a rounded panel; translucency leaves the
    // corners outside it see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    // With a parent, the dialog blocks that window and its ancestors; without one there is no
    // window to attach to, so it blocks the whole application.
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    setWindowTitle(m_title);
    if (parent) {
        // Take the theme of the window the dialog opens over.
        setPalette(parent->window()->palette());
        setFont(parent->window()->font());
    }
    setFixedWidth(kWidth);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_scene = new MongooseFlight(this, 220, kRadius);
    column->addWidget(m_scene);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(24, 20, 24, 22);
    body->setSpacing(0);
    column->addLayout(body);

    m_heading = new QLabel(this);
    m_heading->setTextFormat(Qt::PlainText);
    m_heading->setWordWrap(true);
    m_heading->setAlignment(Qt::AlignHCenter);
    m_heading->setFont(AppTheme::brand(22, 700));
    body->addWidget(m_heading);
    body->addSpacing(18);

    auto *rows = new QVBoxLayout;
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(12);
    for (qsizetype i = 0; i < m_steps.size(); ++i) {
        auto *row = new StepRow(this);
        m_rows << row;
        rows->addWidget(row);
    }
    body->addLayout(rows);
    if (!m_steps.isEmpty())
        body->addSpacing(18);

    m_summaryBox = new SummaryBox(this);
    body->addWidget(m_summaryBox);

    m_errorLabel = new QLabel(this);
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setAlignment(Qt::AlignHCenter);
    m_errorLabel->setFont(AppTheme::body(14, 500));
    body->addWidget(m_errorLabel);

    body->addSpacing(14);
    m_button = new QPushButton(this);
    m_button->setCursor(Qt::PointingHandCursor);
    // A QDialog can press an auto-default button on Return; with this off, a stray Return does not
    // cancel the job.
    m_button->setAutoDefault(false);
    body->addWidget(m_button, 0, Qt::AlignHCenter);
    connect(m_button, &QPushButton::clicked, this, &RocketProgressDialog::onButton);

    // Called while the dialog is still hidden, so the rows take their first opacity without a
    // fade.
    refresh();
}

RocketProgressDialog::~RocketProgressDialog()
{
    abandonJob();
}

// Takes over the dialog and schedules its deletion once the wait is over. The result is empty when
// the dialog closes after Cancel or a failure.
QCoro::Task<std::optional<std::any>> RocketProgressDialog::showAndWait(RocketProgressDialog *dialog)
{
    auto result = std::make_shared<std::optional<std::any>>();
    QPointer<RocketProgressDialog> alive(dialog);
    {
        QObject guard; // ends the connection with the wait
        connect(dialog, &RocketProgressDialog::closedWith, &guard,
                [result](const std::optional<std::any> &value) { *result = value; });
        co_await cards::waitForDialog(dialog);
    }
    if (alive)
        alive->deleteLater();
    co_return std::move(*result);
}

QString RocketProgressDialog::heading() const
{
    if (m_error)
        return tr("Something went wrong");
    if (m_done)
        return tr("All done");
    return m_title;
}

// Derives a row from its place relative to m_current. With three steps and m_current at 1, row 0
// shows its doneLabel as finished, row 1 is running and row 2 waits at 0.35 opacity. When run()
// sets m_current to the step count, all rows are finished. i must be a valid step index.
RocketProgressDialog::Row RocketProgressDialog::row(int i) const
{
    const RocketStep &step = m_steps.at(i);
    if (i < m_current)
        return {step.doneLabel, Mark::Finished, 500, 1.0};
    if (i == m_current)
        return {step.label, m_error ? Mark::Waiting : Mark::Running, 600, 1.0};
    return {step.label, Mark::Waiting, 500, 0.35};
}

QString RocketProgressDialog::summaryText() const
{
    return m_done ? static_cast<const SummaryBox *>(m_summaryBox)->text() : QString();
}

// Escape reaches a QDialog through reject(), so the empty body keeps that key from closing it.
// closeWith() calls done() directly and is not affected.
void RocketProgressDialog::reject()
{
    // Only "Cancel" and "Done" close this dialog.
}

void RocketProgressDialog::closeEvent(QCloseEvent *event)
{
    if (!m_closed)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void RocketProgressDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeData theme = AppTheme::of(this);
    p.setPen(QPen(theme.colors.hairline, 1));
    p.setBrush(theme.surface);
    // The half-pixel inset puts the 1 px outline on pixel centres, so it is sharp and stays inside
    // the window.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);

    // The run starts right after the first frame has been drawn.
    if (!m_startQueued) {
        // Paints recur, so this flag makes the job start just once. The zero timer fires after the
        // paint has returned, and with the dialog as its context it is dropped if the dialog is
        // destroyed first.
        m_startQueued = true;
        QTimer::singleShot(0, this, [this] {
            if (m_closed)
                return;
            m_started = true;
            runInBackground(run(), rocket_detail::kLogPlace);
        });
    }
}

QCoro::Task<> RocketProgressDialog::run()
{
    // With four steps there are three pauses of stepInterval, then the fourth row spins until the
    // job ends. A job that ends sooner still waits for the rows, and so does the report of an
    // early failure.
    QPointer<RocketProgressDialog> self(this);
    auto job = std::make_shared<rocket_detail::JobState>();
    // Stored before the job starts, so that closing the dialog can mark the state as abandoned.
    m_job = job;
    // Started at once and not awaited yet; the rows advance meanwhile.
    rocket_detail::driveJob(job, m_task);

    // After a wait, members may be used only if this returns true. The timings below are copied
    // because a pause may outlast the dialog.
    const auto shown = [&self] { return self && !self->m_closed; };
    const auto sleep = m_timings.sleep;
    const auto stepInterval = m_timings.stepInterval;
    const auto doneDelay = m_timings.doneDelay;
    const int n = int(m_steps.size());

    if (!shown())
        co_return;
    for (int k = 1; k < n; ++k) {
        co_await rocket_detail::pause(sleep, stepInterval);
        if (!shown())
            co_return;
        m_current = k;
        refresh();
    }

    co_await job->ended();
    if (!shown())
        co_return;
    if (!job->error) {
        co_await rocket_detail::pause(sleep, doneDelay);
        if (!shown())
            co_return;
        m_result = job->value;
        m_current = n;
        m_done = true;
    } else {
        m_error = CrashLog::textOf(job->error);
        // Marks the failure as seen, so closing the dialog does not log it as well.
        job->shown = true;
    }
    refresh();
}

void RocketProgressDialog::onButton()
{
    if (m_done || m_error) {
        closeWith(m_done ? m_result : std::nullopt);
        return;
    }
    if (!m_cancelling)
        runInBackground(cancel(), rocket_detail::kLogPlace);
}

// Asks onCancel to stop the work, then closes without a result. The job is not interrupted from
// here: driveJob() goes on until the job ends by itself.
QCoro::Task<> RocketProgressDialog::cancel()
{
    if (m_cancelling || m_closed)
        co_return;
    // Set before the wait: refresh() disables the button, and a second call returns at the top, so
    // onCancel is called once.
    m_cancelling = true;
    refresh();

    QPointer<RocketProgressDialog> self(this);
    const Cancel onCancel = m_onCancel;
    try {
        if (onCancel)
            co_await onCancel();
    } catch (...) {
        // The engine could not be asked to stop: the dialog closes all the same.
    }
    // The dialog may have closed during the wait, for example when the job ended and the user
    // pressed "Done".
    if (!self || self->m_closed)
        co_return;
    closeWith(std::nullopt);
}

void RocketProgressDialog::closeWith(std::optional<std::any> result)
{
    if (m_closed)
        return;
    // Set first, so that closeEvent() no longer refuses and a slot of closedWith that calls back
    // finds the dialog closed.
    m_closed = true;
    abandonJob();
    // Emitted before done(), because showAndWait() must have stored the result by the time its
    // wait ends.
    emit closedWith(result);
    done(result ? QDialog::Accepted : QDialog::Rejected);
}

void RocketProgressDialog::abandonJob()
{
    // Reached from closeWith() and again from the destructor; the flag makes the second call do
    // nothing. m_job is null if the dialog went before run() began.
    if (!m_job || m_job->abandoned)
        return;
    m_job->abandoned = true;
    m_job->logIfUnseen();
}

void RocketProgressDialog::refresh()
{
    const ThemeData theme = AppTheme::of(this);
    const ShieldColors &colors = theme.colors;

    QPalette headingPalette = m_heading->palette();
    headingPalette.setColor(QPalette::WindowText, theme.onSurface);
    m_heading->setPalette(headingPalette);
    m_heading->setText(heading());

    const bool animate = isVisible();
    for (int i = 0; i < m_rows.size(); ++i)
        static_cast<StepRow *>(m_rows[i])->set(row(i), theme.onSurface, animate);

    auto *box = static_cast<SummaryBox *>(m_summaryBox);
    if (m_done && m_result && m_summary) {
        QString text;
        // The summary function comes from the caller and may throw. The error is logged and the
        // box appears with empty text, so the finished dialog can still be closed.
        try {
            text = m_summary(*m_result);
        } catch (...) {
            CrashLog::record(rocket_detail::kLogPlace, std::current_exception());
        }
        box->set(text, theme.onSurface);
    }
    box->setVisible(m_done);

    QPalette errorPalette = m_errorLabel->palette();
    errorPalette.setColor(QPalette::WindowText, colors.danger);
    m_errorLabel->setPalette(errorPalette);
    m_errorLabel->setText(m_error.value_or(QString()));
    m_errorLabel->setVisible(m_error.has_value());

    m_scene->setDone(m_done);

    if (m_done || m_error) {
        m_button->setText(tr("Done"));
        m_button->setEnabled(true);
        m_button->setFont(AppTheme::body(14, 600));
        m_button->setStyleSheet(
            QStringLiteral("QPushButton { background-color: %1; color: white; border: none; border-radius: 12px;"
                           " padding: 16px 22px; min-width: 96px; }"
                           "QPushButton:hover { background-color: %2; }"
                           "QPushButton:pressed { background-color: %3; }")
                .arg(rgba(colors.brand), rgba(colors.brand.lighter(110)), rgba(colors.brand.darker(110))));
    } else {
        m_button->setText(m_cancelling ? tr("Cancelling…") : tr("Cancel"));
        m_button->setEnabled(!m_cancelling);
        m_button->setFont(AppTheme::body(14, 500));
        m_button->setStyleSheet(
            QStringLiteral("QPushButton { background-color: transparent; color: %1; border: none;"
                           " border-radius: 12px; padding: 10px 18px; }"
                           "QPushButton:hover { background-color: %2; }"
                           "QPushButton:disabled { color: %3; }")
                .arg(rgba(theme.textButton), rgba(colors.subtle), rgba(withOpacity(theme.onSurface, 0.38))));
    }
    m_button->setCursor(m_button->isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);

    if (QLayout *column = layout()) {
        // Showing or hiding the box and the error label changes the layout; activate() applies
        // that before the height is measured. Wrapped text makes the height depend on kWidth.
        column->activate();
        const int height = column->hasHeightForWidth() ? column->totalHeightForWidth(kWidth)
                                                       : column->totalSizeHint().height();
        setFixedHeight(height);
    }
    emit stateChanged();
}

} // namespace vantel
