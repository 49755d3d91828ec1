#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

namespace vantel {

class AccountService;
class AppShell;
struct AppShellOptions;
class PauseWhenHidden;
class ThemeController;
namespace host {
class WindowManager;
}
namespace kit {
class Tween;
}

// The root of the interface: the light or dark theme the controller chooses, cross-faded over 450 ms when it
// changes, and one pause rule around the whole shell and everything it shows.
class VantelAntivirusApp : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kThemeFadeMs = 450;

    VantelAntivirusApp(ThemeController *theme, AccountService *account, host::WindowManager *windows,
                       QWidget *parent = nullptr);
    // With shell options (another engine address, no boot): for tools and tests.
    VantelAntivirusApp(ThemeController *theme, AccountService *account, host::WindowManager *windows,
                       const AppShellOptions &options, QWidget *parent = nullptr);

    AppShell *shell() const { return m_shell; }
    PauseWhenHidden *pauseRule() const { return m_pause; }
    bool dark() const { return m_dark; }
    bool crossFading() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyTheme(bool animate);

    QPointer<ThemeController> m_theme;
    AppShell *m_shell;
    PauseWhenHidden *m_pause;
    QWidget *m_fadeLayer;
    QPixmap m_before;
    kit::Tween *m_fade;
    bool m_dark = true;
};

} // namespace vantel
