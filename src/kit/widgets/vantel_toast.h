#pragma once
// Toasts: the short message at the bottom right of the window that confirms a finished action or reports a
// failed one. One shows at a time; each stays 4 seconds with a shrinking countdown bar and a close button.

#include <QColor>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QTimer;
class QToolButton;

namespace vantel {

namespace kit {
class Tween;
class ShapeShadowEffect;
} // namespace kit
class TextBlock;

enum class ToastKind { Success, Error, Info };

class ToastCard;

// The window's message host: shows one toast at a time, queues further ones behind it, and hides each when its
// display time has run out or when told to hide the current one.
class ToastHost : public QObject
{
    Q_OBJECT
public:
    // The host of the window that holds widget (made at first use).
    static ToastHost *of(QWidget *widget);

    void show(ToastCard *card);
    void hideCurrent();
    ToastCard *current() const { return m_current; }
    int queued() const { return int(m_queue.size()); }
    QWidget *window() const { return m_window; }

    // The card's place in a window of the given size.
    static QRect placeFor(const QSize &window, int cardHeight);
    static int cardWidthFor(int windowWidth);

    // Timings in milliseconds (tests shorten them): how long a toast shows, and the pause after one goes.
    static void setTimings(int displayMs, int gapMs);
    static int displayMs();

signals:
    void shown(ToastCard *card);
    void hidden();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ToastHost(QWidget *window);
    void pump();
    void place();

    QWidget *m_window;
    QPointer<ToastCard> m_current;
    QList<QPointer<ToastCard>> m_queue;
    QTimer *m_display;
    bool m_hiding = false;
};

// One toast.
class ToastCard : public QWidget
{
    Q_OBJECT
public:
    ToastCard(const QString &message, ToastKind kind, const std::optional<QString> &title, QWidget *parent);

    static QString defaultTitle(ToastKind kind);
    QString title() const;
    QString message() const;
    ToastKind kind() const { return m_kind; }
    QToolButton *closeButton() const { return m_close; }
    QLabel *titleLabel() const { return m_title; }
    TextBlock *messageLabel() const { return m_message; }
    // The countdown value, 1 falling to 0 over the display time.
    double countdown() const;
    // Starts the entry and the countdown (the host calls it when it shows the card).
    void start();

signals:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent *) override;
    void changeEvent(QEvent *) override;

private:
    QColor kindColor() const;
    void restyle();

    ToastKind m_kind;
    QLabel *m_title;
    TextBlock *m_message;
    QToolButton *m_close;
    QWidget *m_disc;
    kit::Tween *m_entry;
    kit::Tween *m_countdown;
    kit::ShapeShadowEffect *m_effect;
    QPoint m_home;
    friend class ToastHost;
};

class VantelToast
{
public:
    VantelToast() = delete;
    // Hides the toast on screen and shows this one (after it) at the bottom right of the window that holds
    // anyWidgetInWindow. The title defaults to the kind's: "Done", "Something went wrong", "Vantel Antivirus".
    static void showToast(QWidget *anyWidgetInWindow, const QString &message, ToastKind kind = ToastKind::Success,
                          const std::optional<QString> &title = std::nullopt);
    static void showToast(QWidget *anyWidgetInWindow, const QString &message, const QString &title)
    {
        showToast(anyWidgetInWindow, message, ToastKind::Success, title);
    }
    // On a host taken before an awaited call (ToastHost::of), so the toast still finds its window afterwards.
    // A host that has gone with its window shows nothing.
    static void showToast(const QPointer<ToastHost> &host, const QString &message,
                          ToastKind kind = ToastKind::Success, const std::optional<QString> &title = std::nullopt);
};

} // namespace vantel
