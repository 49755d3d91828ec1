#pragma once
// Shared pieces of the dashboard cards: text and icons in role colours that follow the theme, the cards'
// buttons with their busy spinner, a row that wraps, a small spinner, the yes-or-no dialog and the outcome
// toasts of an action.

#include "core/shield_role.h"
#include "kit/widgets/text_block.h"

#include <QAbstractButton>
#include <QColor>
#include <QDateTime>
#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace vantel::kit {
class Tween;
}

namespace vantel {
class EngineClient;
}

namespace vantel::cards {

// The colours the cards draw with: the theme's text colour, its muted colour, a role, or the primary colour.
enum class Ink
{
    OnSurface,
    Muted,
    Success,
    Danger,
    Warning,
    Accent,
    Brand,
    Neutral,
    Primary,
    TextButton,
    White
};

QColor inkColor(const QWidget *widget, Ink ink);
ShieldRole roleOf(Ink ink);

// A tooltip that shows its text as it stands, markup included.
QString plainTip(const QString &text);

// An engine time for the screen: parsed as ISO-8601 and shown in local time (a time that carries an offset is
// converted, one without is taken as local already). Nothing when the text is no time.
std::optional<QDateTime> engineTime(const QString &text);

// Plain text in an ink that follows the theme. Wraps by default; oneLine() cuts it with an ellipsis and puts
// the whole text in the tooltip.
class Text : public TextBlock
{
    Q_OBJECT
public:
    Text(const QString &text, qreal pixelSize, int weight = 400, Ink ink = Ink::OnSurface,
         QWidget *parent = nullptr);

    void setInk(Ink ink);
    Ink ink() const { return m_ink; }
    // The ink at an opacity (0..1), kept across theme switches.
    void setInkOpacity(double opacity);
    double inkOpacity() const { return m_inkOpacity; }
    void setOneLine();
    void setTextAndTip(const QString &text);

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void applyInk();
    Ink m_ink;
    double m_inkOpacity = 1.0;
    bool m_oneLine = false;
};

// Text that can be selected with the mouse (paths), plain text, wrapping anywhere.
class SelectableText : public QLabel
{
    Q_OBJECT
public:
    SelectableText(const QString &text, qreal pixelSize, Ink ink, QWidget *parent = nullptr);
    void setInk(Ink ink);

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyInk();
    Ink m_ink;
    bool m_applying = false;
};

// One Material icon glyph in an ink. Decorative: screen readers skip it.
class Glyph : public QWidget
{
    Q_OBJECT
public:
    Glyph(const QString &icon, qreal pixelSize, Ink ink, QWidget *parent = nullptr);
    void setIcon(const QString &icon);
    void setInk(Ink ink);
    // The glyph painted at an opacity (0..1).
    void setOpacity(double opacity);
    QString icon() const { return m_icon; }
    Ink ink() const { return m_ink; }
    double opacity() const { return m_opacity; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_icon;
    qreal m_size;
    Ink m_ink;
    double m_opacity = 1.0;
};

// A rounded square holding an icon: filled with the ink at an opacity, or with the brand gradient.
class IconTile : public QWidget
{
    Q_OBJECT
public:
    IconTile(const QString &icon, int side, int radius, qreal iconSize, QWidget *parent = nullptr);
    void setIcon(const QString &icon);
    // The icon and the fill in one ink, the fill at the given opacity.
    void setTint(Ink ink, double fillOpacity);
    // White icon on the brand gradient (on) or on the neutral colour at 30 % (off).
    void setGradient(bool on);
    // A soft brand glow under the tile (it spills outside the tile).
    void setGlow(bool glow);
    // The fill in a colour at an opacity, the icon in glyph (or in the colour when none is given).
    void setTintColor(const QColor &color, double fillOpacity, const QColor &glyph = QColor());
    Ink ink() const { return m_ink; }
    bool gradient() const { return m_gradient; }
    bool glow() const { return m_glow; }
    QSize sizeHint() const override { return {m_side, m_side}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_icon;
    int m_side;
    int m_radius;
    qreal m_iconSize;
    Ink m_ink = Ink::Brand;
    double m_fill = 0.14;
    bool m_gradient = false;
    bool m_gradientOn = false;
    bool m_glow = false;
    QColor m_color;
    QColor m_glyph;
};

// The circular progress spinner.
// Fails as the engine being away when a card's client is gone (the window is closing).
QCoro::Task<> needClient(const QPointer<EngineClient> &client);

// A poll that runs only while its card is shown: started when the card shows, stopped when it hides.
class ShownPoll : public QTimer
{
    Q_OBJECT
public:
    ShownPoll(QWidget *card, std::chrono::milliseconds interval, std::function<void()> tick);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// Runs the function now when the widget is on show, else once it next shows (never while it stays hidden).
void whenShown(QWidget *widget, std::function<void()> run);
// After the delay, runs the function the next time the widget is on show: a retry that waits while its page is
// hidden.
void retryWhenShown(QWidget *widget, std::chrono::milliseconds delay, std::function<void()> run);

class Spinner : public QWidget
{
    Q_OBJECT
public:
    Spinner(int side, qreal stroke, Ink ink = Ink::Primary, QWidget *parent = nullptr);
    ~Spinner() override;
    QSize sizeHint() const override { return {m_side, m_side}; }

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    int m_side;
    qreal m_stroke;
    Ink m_ink;
    kit::Tween *m_spin;
};

// The buttons of the cards. Filled: the ink as background; tonal: the ink at low opacity with text in the
// ink; outlined: a thin border; text: the label alone. Busy shows a spinner in place of the icon and the busy
// label, keeps full opacity and takes no clicks. Without an action, or disabled, it draws at 45 %.
class ActionButton : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Style
    {
        Filled,
        Tonal,
        Outlined,
        Text
    };

    ActionButton(const QString &label, const QString &icon, Style style, std::function<void()> onPressed = {},
                 QWidget *parent = nullptr);
    ~ActionButton() override;

    void setLabel(const QString &label);
    QString label() const { return m_label; }
    void setIconName(const QString &icon);
    QString iconName() const { return m_icon; }
    void setOnPressed(std::function<void()> onPressed);
    // The ink of the button (default: the theme's primary colour).
    void setInk(Ink ink);
    Ink ink() const { return m_ink; }
    Style style() const { return m_style; }
    // A text button with no inner space.
    void setCompact(bool compact);
    void setIconSize(qreal size);
    void setBusy(bool busy, const QString &busyLabel = {});
    bool busy() const { return m_busy; }
    // The label on show (the busy label while busy).
    QString shownLabel() const { return text(); }
    bool actionable() const { return m_onPressed && isEnabled() && !m_busy; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void changeEvent(QEvent *) override;

private:
    void sync();
    QColor base() const;

    QString m_label;
    QString m_busyLabel;
    QString m_icon;
    Style m_style;
    std::function<void()> m_onPressed;
    Ink m_ink = Ink::Primary;
    bool m_inkSet = false;
    bool m_compact = false;
    qreal m_iconSize = 18;
    bool m_busy = false;
    bool m_hover = false;
    kit::Tween *m_spin;
};

// A layout that lays its items out left to right and wraps them onto further lines.
class FlowLayout : public QLayout
{
public:
    FlowLayout(QWidget *parent, int hSpacing, int vSpacing);
    ~FlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;
    // Centre each line in the width, and each item in the height of its line (default: left and top).
    void setCentred(bool centred)
    {
        m_centred = centred;
        invalidate();
    }
    bool centred() const { return m_centred; }

private:
    int place(const QRect &rect, bool apply) const;
    QList<QLayoutItem *> m_items;
    int m_h;
    int m_v;
    bool m_centred = false;
};

// The yes-or-no question before an action: a title, a text, "Cancel" and a named action (in the danger colour
// for deletions). Only the action button answers yes; closing the dialog any other way is a no.
class ConfirmDialog : public QDialog
{
    Q_OBJECT
public:
    ConfirmDialog(QWidget *parent, const QString &title, const QString &text, const QString &action,
                  bool danger);

    ActionButton *cancelButton() const { return m_cancel; }
    ActionButton *actionButton() const { return m_action; }
    QString title() const { return m_title; }
    QString text() const { return m_text; }

    // Opens the dialog modally over the window of context and waits for the answer. A dialog destroyed before
    // it is answered (its window closed) is a no.
    static QCoro::Task<bool> ask(QWidget *context, QString title, QString text, QString action,
                                 bool danger = false);

private:
    QString m_title;
    QString m_text;
    ActionButton *m_cancel;
    ActionButton *m_action;
};

// Where the outcome of an action is shown: the window that held the card when the action began, so a toast
// still shows when the card is gone before the engine answers.
class ToastTarget
{
public:
    explicit ToastTarget(QWidget *card);
    void success(const QString &message, const std::optional<QString> &title = std::nullopt) const;
    void error(const QString &message, const std::optional<QString> &title = std::nullopt) const;

private:
    QPointer<QWidget> m_card;
    QPointer<QWidget> m_window;
};

// Groups ink, size and weight for the fonts of the cards.
QFont bodyFont(qreal pixelSize, int weight = 400);

} // namespace vantel::cards
