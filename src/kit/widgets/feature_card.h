#pragma once

#include "kit/widgets/glass_panel.h"

#include <QColor>
#include <QLayout>
#include <QList>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QHBoxLayout;
class QVBoxLayout;

namespace vantel {

namespace kit {
class Tween;
}
class TextBlock;
class PacedLoop;

// The pulsing dot of a live status: an 8 x 8 circle whose glow swells and shrinks over 1.8 s each way.
class PulseDot : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPulseMs = 1800; // each way

    explicit PulseDot(QColor color, QWidget *parent = nullptr);
    ~PulseDot() override;
    void setColor(const QColor &color);
    QColor color() const { return m_color; }
    double pulse() const;
    bool pulsing() const;
    QSize sizeHint() const override { return {20, 20}; }

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    void pace();

    QColor m_color;
    double m_pulse = 0;
    std::unique_ptr<PacedLoop> m_loop;
};

// The status text of a card: at most two lines; a new text fades in over the old one in 250 ms.
class StatusText : public QWidget
{
    Q_OBJECT
public:
    explicit StatusText(QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const { return m_text; }
    bool fading() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_text, m_old;
    TextBlock *m_measure;
    kit::Tween *m_fade;
};

struct FeatureCardOptions
{
    QString icon;        // Material glyph name
    QString title;
    QString description;
    std::optional<QColor> accent;  // none: the brand gradient
    QWidget *trailing = nullptr;
    QWidget *body = nullptr;
    QList<QWidget *> actions;
    std::optional<QString> status;
    std::optional<QColor> dotColor; // none: the success role
};

// The standard card of one feature on a lifting glass panel: icon tile, title (with an optional trailing
// control), an optional live status line, the description, an optional body and a wrapping row of actions.
class FeatureCard : public GlassPanel
{
    Q_OBJECT
public:
    explicit FeatureCard(const FeatureCardOptions &options, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setDescription(const QString &description);
    void setStatus(const std::optional<QString> &status);
    void setDotColor(const std::optional<QColor> &color);
    void setAccent(const std::optional<QColor> &accent);

    QLabel *titleLabel() const { return m_title; }
    TextBlock *descriptionLabel() const { return m_description; }
    StatusText *statusText() const { return m_statusText; }
    PulseDot *dot() const { return m_dot; }
    QWidget *statusLine() const { return m_statusLine; }
    QWidget *iconTile() const { return m_tile; }

protected:
    void changeEvent(QEvent *) override;

private:
    void restyle();
    FeatureCardOptions m_options;
    QWidget *m_tile;
    QLabel *m_title;
    QWidget *m_statusLine;
    PulseDot *m_dot;
    StatusText *m_statusText;
    TextBlock *m_description;
};

// Lays cards out two to a row (equal halves, 16 apart, rows fading in one after the other, 40 ms per card
// index) when it has 760 pixels or more, else one below the other without entrance animation; 16 under
// every row.
class FeatureGrid : public QWidget
{
    Q_OBJECT
public:
    explicit FeatureGrid(const QList<QWidget *> &children = {}, QWidget *parent = nullptr);

    void setChildren(const QList<QWidget *> &children);
    const QList<QWidget *> &cards() const { return m_cards; }
    static int columnsFor(qreal width) { return width >= 760 ? 2 : 1; }
    int columns() const { return m_columns; }
    // The entrance delays of the rows in the two-column form (empty in one column).
    QList<int> rowDelays() const;

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    void rebuild(int columns);
    QList<QWidget *> m_cards;
    QList<QWidget *> m_rows;
    int m_columns = 0;
    QVBoxLayout *m_layout;
};

} // namespace vantel
