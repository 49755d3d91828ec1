#pragma once
// The live view of a junk scan: a ring of how far the scan has come with the icon of the category being
// examined, the step it is on, a headline that slides in when it changes, the path being looked at, a bar of
// the scan's steps and the bytes found so far. It asks the engine for the scan's progress four times a second
// while it is shown.

#include <QFont>
#include <QFontMetricsF>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class QBoxLayout;

namespace vantel {

class EngineClient;

namespace kit {
class Tween;
}

namespace cards {
class Chip;
class Glide;
class JobFollower;
class Text;
} // namespace cards

namespace junk {

// What the view shows of a progress answer.
struct ProgressView
{
    int steps = 0;
    int step = 0;
    double fraction = 0; // where the ring settles, 0 to 1
    QString pill;
    QString headline;
    QString path;    // shortened; a single blank when there is none
    QString caption; // under the percentage
    qint64 found = 0;
    QString key;
};
ProgressView progressView(const QJsonObject &progress);

// A path of 72 characters or fewer as it stands, a longer one as its first 35, "…" and its last 36.
QString middle(const QString &path);

// The ring: the track, the arc of the fraction with its glowing head, the orbiting comet, and inside the
// category icon, the percentage and its caption.
class ScanRing : public QWidget
{
    Q_OBJECT
public:
    explicit ScanRing(QWidget *parent = nullptr);
    void setFraction(double fraction);
    void setPhase(double phase);
    void setIcon(const QString &icon);
    void setCaption(const QString &caption);

    double targetFraction() const;
    double shownFraction() const;
    QString percentText() const;
    QString icon() const { return m_icon; }
    QString caption() const { return m_caption; }
    QSize sizeHint() const override { return {188, 188}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void syncName();
    cards::Glide *m_fraction;
    kit::Tween *m_iconIn;
    double m_phase = 0;
    QString m_icon;
    QString m_caption;
    // The fonts inside, with what is measured of them once.
    QFont m_percentFont;
    QFont m_captionFont;
    QFontMetricsF m_percentMetrics;
    double m_captionHeight;
    double m_digitCell; // the widest figure: every figure takes this width
};

// The bar of the scan's steps: done ones in the brand-to-accent blend, the current one pulsing.
class StepBar : public QWidget
{
    Q_OBJECT
public:
    explicit StepBar(QWidget *parent = nullptr);
    void setSteps(int step, int steps);
    void setPhase(double phase);
    int step() const { return m_step; }
    int steps() const { return m_steps; }
    // The colour segment i (from 1) is painted in.
    QColor segmentColour(int i, double at = 0) const;
    QSize sizeHint() const override { return {240, 6}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int m_step = 0;
    int m_steps = 0;
    double m_phase = 0;
};

// A line of text that slides up from 35 % of its height and fades in when it changes.
class SlidingText : public QWidget
{
    Q_OBJECT
public:
    explicit SlidingText(const QFont &font, QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_text;
    kit::Tween *m_in;
};

// A byte count in a bold brand-to-accent gradient that glides to each new value.
class GradientBytes : public QWidget
{
    Q_OBJECT
public:
    GradientBytes(qreal pixelSize, int weight, int glideMs, QWidget *parent = nullptr);
    void setBytes(qint64 bytes);
    qint64 bytes() const;
    QString text() const; // the target's text
    cards::Glide *glide() const { return m_glide; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    cards::Glide *m_glide;
};

class JunkScanProgress : public QWidget
{
    Q_OBJECT
public:
    using IconFor = std::function<QString(const QString &key)>;
    JunkScanProgress(EngineClient *client, IconFor iconFor, QWidget *parent = nullptr);
    ~JunkScanProgress() override;

    // The last answer taken (one whose "scanning" was true), and what it shows.
    const QJsonObject &progress() const { return m_progress; }
    ProgressView view() const { return progressView(m_progress); }
    cards::JobFollower *follower() const { return m_follower; }
    ScanRing *ring() const { return m_ring; }
    StepBar *stepBar() const { return m_bar; }
    cards::Chip *pill() const { return m_pill; }
    SlidingText *headline() const { return m_headline; }
    cards::Text *pathLine() const { return m_path; }
    GradientBytes *foundValue() const { return m_found; }
    bool besideLayout() const;
    // The clock of the glow, pulses and comet runs.
    bool clockRunning() const;
    // Sets the clock's phase by hand (screens and benches).
    void setPhase(double phase);

    // Takes a progress answer as if the engine had sent it.
    void take(const QJsonObject &answer);

signals:
    void progressChanged();

protected:
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void apply();
    QPointer<EngineClient> m_client;
    IconFor m_iconFor;
    QJsonObject m_progress;
    cards::JobFollower *m_follower;
    kit::Tween *m_clock;
    QBoxLayout *m_layout;
    ScanRing *m_ring;
    cards::Chip *m_pill;
    SlidingText *m_headline;
    cards::Text *m_path;
    QWidget *m_barBox;
    StepBar *m_bar;
    GradientBytes *m_found;
};

} // namespace junk
} // namespace vantel
