#pragma once
// The weekly security report: the week's score as a ring, four counters of the week's work and up to four
// to-dos, each with a way to the page where it is fixed. Invisible until the engine has answered.

#include "core/engine/engine_client.h"

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QBoxLayout;
class QTimer;
class QVBoxLayout;

namespace vantel {

class GlassPanel;
class StatusController;

namespace kit {
class Tween;
}
namespace cards {
class ActionButton;
class FlowLayout;
class Text;
enum class Ink;
} // namespace cards

// The score ring: a hairline track and an arc from the top, clockwise, that runs to the score over 900 ms
// (from where it stands when a new score arrives); the score and the word "score" in its middle.
class ScoreRing : public QWidget
{
    Q_OBJECT
public:
    explicit ScoreRing(QWidget *parent = nullptr);
    ~ScoreRing() override;

    void setScore(qint64 score, cards::Ink ink);
    // The arc as drawn now, 0 to 1, and where it is heading.
    double progress() const;
    double target() const { return m_to; }
    cards::Ink ink() const { return m_ink; }
    QString scoreText() const;
    // Jumps to the end of the run.
    void finish();
    QSize sizeHint() const override { return {104, 104}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    kit::Tween *m_run;
    double m_from = 0;
    double m_to = 0;
    cards::Ink m_ink;
    cards::Text *m_number;
};

class WeeklyReportCard : public QWidget
{
    Q_OBJECT
public:
    // onOpen opens a page of the shell by its number.
    WeeklyReportCard(StatusController *controller, std::function<void(int page)> onOpen,
                     QWidget *parent = nullptr);
    ~WeeklyReportCard() override;

    // Reads the report. An answer is kept only with a whole-number "score" and a list "todo"; until the first
    // such answer a failed load tries again after the retry interval.
    QCoro::Task<> load();
    void reload();

    const std::optional<QJsonObject> &answer() const { return m_answer; }
    bool present() const { return m_answer.has_value(); }
    ScoreRing *ring() const { return m_ring; }
    cards::Ink ringInk() const;
    bool wide() const { return m_wide; }

    void setRetryInterval(Ms interval) { m_retryInterval = interval; }
    static constexpr Ms kRetryInterval = std::chrono::seconds(5);

    static bool understood(const QJsonObject &answer);
    // The shell page of a to-do's page key, if it is one of the known keys.
    static std::optional<int> pageOf(const QString &key);
    // A counter: cut to its whole part, "," before every full group of three digits.
    static QString grouped(const QJsonValue &value);

signals:
    void loaded();
    void presentChanged(bool present);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void apply(QJsonObject answer);
    void rebuild();
    void arrange();

    QPointer<StatusController> m_controller;
    QPointer<EngineClient> m_client;
    std::function<void(int)> m_onOpen;
    std::optional<QJsonObject> m_answer;
    QTimer *m_retry;
    Ms m_retryInterval = kRetryInterval;
    quint64 m_issued = 0;
    quint64 m_applied = 0;
    bool m_wide = false;

    GlassPanel *m_panel;
    QBoxLayout *m_body;
    ScoreRing *m_ring;
    QWidget *m_counters;
    QVBoxLayout *m_todos;
};

} // namespace vantel
