#pragma once

#include <QWidget>

class QGraphicsOpacityEffect;

namespace vantel {

namespace kit {
class Tween;
}

// Plays once when its content first shows: after the delay the content fades in while rising 14 pixels into
// place over 420 ms. Muted animations or reduced motion show the content at once; it never plays again.
class EntranceFade : public QWidget
{
    Q_OBJECT
public:
    explicit EntranceFade(QWidget *child, int delayMs = 0, QWidget *parent = nullptr);
    ~EntranceFade() override;

    QWidget *child() const { return m_child; }
    int delayMs() const { return m_delay; }
    int durationMs() const { return 420 + m_delay; }
    bool started() const { return m_started; }
    bool playing() const;
    // Raw progress of the whole run (delay included), 0 to 1.
    double progress() const;
    // The content's opacity and downward shift at a raw progress.
    static double eased(double progress, int delayMs);
    double opacity() const { return eased(progress(), m_delay); }
    double shift() const { return (1 - opacity()) * 14; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void showEvent(QShowEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    bool event(QEvent *event) override;

private:
    void dependenciesChanged();
    void apply();

    QWidget *m_child;
    QWidget *m_holder = nullptr;
    int m_delay;
    bool m_started = false;
    kit::Tween *m_progress;
    QGraphicsOpacityEffect *m_effect = nullptr;
};

} // namespace vantel
