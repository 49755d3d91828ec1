#pragma once
// The modal dialog in which a long engine job runs: the flight scene, a heading and a checklist of steps that
// tick off on a fixed timer, then a done state with a summary of the result, or the failure. The rows advance by
// time only; the job's own answer decides only between done and failed.

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <any>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace vantel {

class MongooseFlight;

// One row of the checklist.
struct RocketStep
{
    QString label;     // while the step is pending or running, e.g. "Clearing temporary files…"
    QString doneLabel; // once it is finished, e.g. "Temporary files cleared"
};

// How the dialog paces its rows. Tests hand a clock of their own through sleep.
struct RocketTimings
{
    std::chrono::milliseconds stepInterval{900}; // between one row starting and the next
    std::chrono::milliseconds doneDelay{500};    // from the job's success to the done state
    // Waits the given time; empty means a real timer.
    std::function<QCoro::Task<>(std::chrono::milliseconds)> sleep;
};

namespace rocket_detail {
struct JobState;
}

class RocketProgressDialog : public QDialog
{
    Q_OBJECT
public:
    using Job = std::function<QCoro::Task<std::any>()>;
    using Summary = std::function<QString(const std::any &)>;
    using Cancel = std::function<QCoro::Task<>()>;

    enum class Mark { Finished, Running, Waiting };
    struct Row
    {
        QString text;
        Mark mark;
        int weight;
        double opacity; // the opacity the row settles at
    };

    RocketProgressDialog(QWidget *parent, QString title, QList<RocketStep> steps, Job task, Summary summary,
                         Cancel onCancel, RocketTimings timings = {});
    ~RocketProgressDialog() override;

    // Shows the dialog modally over its parent and waits until it closes: the job's result after "Done" in the
    // done state, nothing otherwise (also when the dialog is destroyed with its parent).
    static QCoro::Task<std::optional<std::any>> showAndWait(RocketProgressDialog *dialog);

    // What the dialog shows; readers and tests look here.
    bool hasStarted() const { return m_started; }
    bool isClosed() const { return m_closed; }
    int current() const { return m_current; }
    bool isDone() const { return m_done; }
    bool isCancelling() const { return m_cancelling; }
    const std::optional<QString> &error() const { return m_error; }
    QString heading() const;
    int rowCount() const { return int(m_steps.size()); }
    Row row(int index) const;
    // The summary text while the done state shows, else empty.
    QString summaryText() const;
    QPushButton *button() const { return m_button; }
    MongooseFlight *scene() const { return m_scene; }

signals:
    // Any change of what the dialog shows.
    void stateChanged();
    // The dialog closed, with the job's result or nothing.
    void closedWith(const std::optional<std::any> &result);

public slots:
    // A click outside, Escape or the window's close button do not close the dialog.
    void reject() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QCoro::Task<> run();
    QCoro::Task<> cancel();
    void onButton();
    void closeWith(std::optional<std::any> result);
    void abandonJob();
    void refresh();

    QString m_title;
    QList<RocketStep> m_steps;
    Job m_task;
    Summary m_summary;
    Cancel m_onCancel;
    RocketTimings m_timings;

    int m_current = 0;
    std::optional<std::any> m_result;
    std::optional<QString> m_error;
    bool m_done = false;
    bool m_cancelling = false;
    bool m_startQueued = false;
    bool m_started = false;
    bool m_closed = false;
    std::shared_ptr<rocket_detail::JobState> m_job;

    MongooseFlight *m_scene = nullptr;
    QLabel *m_heading = nullptr;
    QList<QWidget *> m_rows;
    QWidget *m_summaryBox = nullptr;
    QLabel *m_errorLabel = nullptr;
    QPushButton *m_button = nullptr;
};

namespace rocket_detail {

template <class> struct TaskValue;
template <class T> struct TaskValue<QCoro::Task<T>>
{
    using type = T;
};

template <class TaskFn> QCoro::Task<std::any> erased(TaskFn task)
{
    co_return std::any(co_await task());
}

template <class CancelFn> QCoro::Task<> discarded(CancelFn cancel)
{
    co_await cancel();
}

} // namespace rocket_detail

// Runs a long job in the progress dialog, modal over context's window, and completes when the dialog closes:
// with the job's result when the person closes the done state with "Done", with nothing after a failure or
// "Cancel". The job is counted in the activity monitor while it runs. summary makes the text of the success box
// from the result; onCancel asks the engine to stop the job (its outcome is ignored).
template <class TaskFn, class SummaryFn, class CancelFn,
          class T = typename rocket_detail::TaskValue<std::invoke_result_t<TaskFn &>>::type>
QCoro::Task<std::optional<T>> showRocketProgress(QWidget *context, QString title, QList<RocketStep> steps, TaskFn task,
                                                 SummaryFn summary, CancelFn onCancel, RocketTimings timings = {})
{
    static_assert(!std::is_void_v<T>, "the job must yield a value");
    static_assert(std::is_copy_constructible_v<T>, "the job's result must be copyable");
    auto *dialog = new RocketProgressDialog(
        context, std::move(title), std::move(steps),
        [task = std::move(task)]() { return rocket_detail::erased(task); },
        [summary = std::move(summary)](const std::any &value) {
            return QString(summary(std::any_cast<const T &>(value)));
        },
        [onCancel = std::move(onCancel)]() { return rocket_detail::discarded(onCancel); }, std::move(timings));
    std::optional<std::any> result = co_await RocketProgressDialog::showAndWait(dialog);
    if (!result)
        co_return std::nullopt;
    co_return std::any_cast<T>(std::move(*result));
}

} // namespace vantel
