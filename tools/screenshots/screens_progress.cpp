// The progress dialog over a dimmed page: resting before take-off, flying with its rows ticking off, landed in
// the done state with its summary, and failed; light and dark.

#include "screen_registry.h"

#include "core/engine/engine_exception.h"
#include "kit/widgets/frame_ticker.h"
#include "kit/scenes/mongoose_flight.h"
#include "kit/widgets/rocket_progress.h"

#include <QVBoxLayout>

#include <coroutine>
#include <map>

using namespace vantel;
using Ms = std::chrono::milliseconds;

namespace {

// A clock moved by hand, so each picture shows the dialog at an exact moment of its run.
class Clock
{
public:
    QCoro::Task<> sleep(Ms wait) { co_await Wake{this, m_now + wait.count()}; }

    void advanceTo(qint64 t)
    {
        while (!m_sleepers.empty() && m_sleepers.begin()->first <= t) {
            const auto first = m_sleepers.begin();
            m_now = first->first;
            const std::coroutine_handle<> sleeper = first->second;
            m_sleepers.erase(first);
            sleeper.resume();
        }
        m_now = std::max(m_now, t);
    }

    RocketTimings timings()
    {
        RocketTimings t;
        t.sleep = [this](Ms wait) { return sleep(wait); };
        return t;
    }

private:
    struct Wake
    {
        Clock *clock;
        qint64 at;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) { clock->m_sleepers.emplace(at, h); }
        void await_resume() const noexcept {}
    };
    std::multimap<qint64, std::coroutine_handle<>> m_sleepers;
    qint64 m_now = 0;
};

QCoro::Task<std::any> cleaning(Clock &clock, qint64 takes, bool fails)
{
    co_await clock.sleep(Ms(takes));
    if (fails)
        throw EngineException(engine_messages::notRunning, std::nullopt, true);
    co_return std::any(QStringLiteral("Freed 1.4 GB across 3412 files.\nYour Mac has a little more room to breathe."));
}

struct Moment
{
    const char *name;
    qint64 jobTakes;
    bool fails;
    qint64 clockAt;   // where the dialog's run stands
    qint64 flightMs;  // how long the scene has flown
    qint64 landingMs; // how long it has been done (0: not done)
};

} // namespace

VANTEL_SCREENS(progress)
{
    const QList<RocketStep> steps{
        {QStringLiteral("Clearing temporary files…"), QStringLiteral("Temporary files cleared")},
        {QStringLiteral("Emptying app caches…"), QStringLiteral("App caches emptied")},
        {QStringLiteral("Removing old logs…"), QStringLiteral("Old logs removed")},
    };
    const Moment moments[] = {
        {"resting", 2000, false, 0, 150, 0},
        {"flying", 2000, false, 1000, 1400, 0},
        {"landed", 200, false, 2300, 1800, 3500},
        {"failed", 1500, true, 1800, 2100, 0},
    };

    // The pictures are stills: the per-frame ticker stands while they are taken, the scene is stepped by hand.
    FrameTicker &ticker = FrameTicker::instance();
    const bool wasMuted = ticker.muted();
    ticker.setMuted(true);

    for (bool dark : {false, true}) {
        for (const Moment &m : moments) {
            Clock clock;
            auto *barrier = new screens::Barrier;
            auto *layout = new QVBoxLayout(barrier);
            layout->setContentsMargins(30, 30, 30, 30);
            QWidget *stage = ctx.stage(barrier, dark, {440, 640}, 0);

            auto *dialog = new RocketProgressDialog(
                stage, QStringLiteral("Cleaning your Mac"), steps,
                [&clock, m] { return cleaning(clock, m.jobTakes, m.fails); },
                [](const std::any &value) { return std::any_cast<QString>(value); },
                []() -> QCoro::Task<> { co_return; }, clock.timings());
            dialog->setParent(barrier, Qt::Widget); // drawn inside the page, as the window shows it
            layout->addWidget(dialog, 0, Qt::AlignCenter);

            stage->show();
            screens::Context::settle(40); // the first frame starts the run

            MongooseFlight *scene = dialog->scene();
            qint64 t = 0;
            for (; t <= m.flightMs; t += 16)
                scene->tick(t);
            clock.advanceTo(m.clockAt);
            for (const qint64 end = t + m.landingMs; m.landingMs > 0 && t <= end; t += 16)
                scene->tick(t);

            ctx.shoot(stage, QStringLiteral("progress_%1_%2").arg(QLatin1String(m.name), screens::themeName(dark)),
                      400);
            clock.advanceTo(10000); // lets every waiting job and row timer run out
        }
    }
    ticker.setMuted(wasMuted);
}
