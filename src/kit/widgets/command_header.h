#pragma once

#include "core/engine/protection_state.h"
#include "platform/host_services.h"

#include <QAbstractButton>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

namespace vantel {

class BrandLockup;
class StatusController;
class ThemeController;
namespace kit {
class Tween;
}

namespace titlebar {

// A rounded pill with an icon and a label on a brand-to-accent wash ("Help", "About").
class PillButton : public QAbstractButton
{
    Q_OBJECT
public:
    PillButton(const QString &iconName, const QString &label, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    double hover() const;

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void focusInEvent(QFocusEvent *) override;

private:
    QString m_glyph;
    kit::Tween *m_hover;
    bool m_keyboardFocus = false;
    bool m_hovered = false;
};

// A 40 x 34 caption button: hairline border at rest, a faint fill when hovered (red with a white icon for close).
// Its tooltip shows after the pointer has rested on it for 600 ms.
class CaptionButton : public QAbstractButton
{
    Q_OBJECT
public:
    CaptionButton(const QString &iconName, const QString &tip, int iconSize, bool close, bool animatedIcon,
                  QWidget *parent = nullptr);
    QSize sizeHint() const override { return {40, 34}; }
    // A new icon and tip; with the animated-icon flag the new icon fades in while turning (350 ms).
    void setIcon(const QString &iconName, const QString &tip, int iconSize = -1);
    QString iconName() const { return m_iconName; }
    bool isCloseButton() const { return m_close; }
    double hover() const;
    static constexpr int kTipDelayMs = 600;

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *) override;

private:
    bool m_keyboardFocus = false;
    QString m_iconName;
    QString m_glyph;
    QString m_oldGlyph;
    int m_iconSize;
    bool m_close;
    bool m_animatedIcon;
    bool m_hovered = false;
    kit::Tween *m_hover;
    kit::Tween *m_swap;
    QTimer m_tip;
};

// The title and, under it, the subtitle on one line cut with an ellipsis. A new title fades in rising from a
// quarter of its height below while the old one fades out sinking the same way (300 ms).
class TitleBlock : public QWidget
{
    Q_OBJECT
public:
    explicit TitleBlock(QWidget *parent = nullptr);
    void setTexts(const QString &title, const QString &subtitle);
    QString title() const { return m_title; }
    QString subtitle() const { return m_subtitle; }
    bool changing() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void paintTexts(QPainter &p, const QString &title, const QString &subtitle, double opacity, double shift);
    QString m_title, m_subtitle, m_oldTitle, m_oldSubtitle;
    kit::Tween *m_change;
};

// The thin indeterminate progress bar along the bottom of the title bar while busy; it cross-fades in and out.
class BusyBar : public QWidget
{
    Q_OBJECT
public:
    explicit BusyBar(QWidget *parent = nullptr);
    ~BusyBar() override;
    void setBusy(bool busy);
    bool busy() const { return m_busy; }
    double opacity() const;
    bool animating() const { return m_ticker != 0; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void sync();
    bool m_busy = false;
    kit::Tween *m_fade;
    int m_ticker = 0;
    qint64 m_elapsed = 0;
};

} // namespace titlebar

// The application's own title bar: the brand lockup in the protection state's colour, the page's title and
// subtitle, a region that drags the window (double click maximises or restores), "Help", "About", the theme
// button and the minimise, maximise and close buttons. The bar is 64 high with rounded corners on the glass colour;
// the widget keeps kShadowMargin round it for the soft shadow.
class CommandHeader : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kBarHeight = 64;
    static constexpr int kShadowMargin = 8;
    static constexpr int kDefaultBrandWidth = 232;

    using HelpAction = std::function<void()>;
    using AboutAction = std::function<void(const std::optional<QString> &engineVersion)>;

    CommandHeader(host::WindowManager *windows, ThemeController *theme, QWidget *parent = nullptr);
    ~CommandHeader() override;

    void setBrandWidth(int width);
    void setTitle(const QString &title, const QString &subtitle);
    void setState(ProtectionState state);
    void setEngineVersion(const std::optional<QString> &version);
    void setBusy(bool busy);
    // The state and the engine version of the status controller's current document (none while there is none).
    void showStatus(const StatusController &status);
    void setHelpAction(HelpAction action) { m_help = std::move(action); }
    void setAboutAction(AboutAction action) { m_about = std::move(action); }

    int brandWidth() const { return m_brandWidth; }
    QString title() const;
    QString subtitle() const;
    ProtectionState state() const { return m_state; }
    std::optional<QString> engineVersion() const { return m_version; }
    bool busy() const;
    bool maximised() const { return m_maximised; }

    // Asks the window manager whether the window is maximised and does the opposite. The maximised flag itself
    // follows the window manager's events.
    void toggleMaximize();

    titlebar::PillButton *helpButton() const { return m_helpButton; }
    titlebar::PillButton *aboutButton() const { return m_aboutButton; }
    titlebar::CaptionButton *themeButton() const { return m_themeButton; }
    titlebar::CaptionButton *minimiseButton() const { return m_minimiseButton; }
    titlebar::CaptionButton *maximiseButton() const { return m_maximiseButton; }
    titlebar::CaptionButton *closeButton() const { return m_closeButton; }
    QWidget *dragRegion() const { return m_drag; }
    titlebar::TitleBlock *titleBlock() const { return m_titleBlock; }
    titlebar::BusyBar *busyBar() const { return m_busyBar; }
    BrandLockup *brand() const { return m_brand; }

    // The theme button's icon and tooltip of a mode: system, light, dark.
    static QString themeIcon(int modeIndex);
    static QString themeTip(int modeIndex);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void changeEvent(QEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void windowEvent(host::WindowManager::Event event);
    void setMaximised(bool maximised);
    void followTheme();
    void callWindow(const std::function<void(host::WindowManager &)> &call);
    void placeBrand();
    QRectF barRect() const;

    host::WindowManager *m_windows;
    QPointer<ThemeController> m_theme;
    int m_listener = 0;
    int m_brandWidth = kDefaultBrandWidth;
    ProtectionState m_state = ProtectionState::Checking;
    std::optional<QString> m_version;
    bool m_maximised = false;
    HelpAction m_help;
    AboutAction m_about;

    QWidget *m_brandArea = nullptr;
    BrandLockup *m_brand = nullptr;
    QWidget *m_drag = nullptr;
    titlebar::TitleBlock *m_titleBlock = nullptr;
    titlebar::PillButton *m_helpButton = nullptr;
    titlebar::PillButton *m_aboutButton = nullptr;
    titlebar::CaptionButton *m_themeButton = nullptr;
    titlebar::CaptionButton *m_minimiseButton = nullptr;
    titlebar::CaptionButton *m_maximiseButton = nullptr;
    titlebar::CaptionButton *m_closeButton = nullptr;
    titlebar::BusyBar *m_busyBar = nullptr;

    QPoint m_pressAt;
    bool m_pressed = false;
    QImage m_shadow;
    QString m_shadowKey;
};

} // namespace vantel
