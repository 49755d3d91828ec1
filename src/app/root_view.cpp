/*
 * Forms the root widget around the shell and switches it between the light and dark theme. A
 * change from the theme controller or the system reaches applyTheme(), which takes a picture of
 * the old look, lets FadeLayer show it on top and applies the new theme underneath. The tween then
 * fades the picture out, and its end hides the layer and drops the picture.
 */
#include "app/root_view.h"
#include "kit/widgets/kit_style.h"

#include "app/app_shell.h"
#include "kit/theme/app_theme.h"
#include "kit/theme/system_appearance.h"
#include "kit/theme/theme_controller.h"
#include "kit/widgets/kit_paint.h"
#include "kit/widgets/motion.h"
#include "kit/widgets/pause_when_hidden.h"

#include <QPainter>
#include <QVBoxLayout>

namespace vantel {

namespace {
// Paints the look from before a theme change over everything, fading out.
class FadeLayer : public QWidget
{
public:
    // Both pointers are borrowed from the root widget, which fills and clears the picture.
    FadeLayer(const QPixmap *before, kit::Tween *fade, QWidget *parent)
        : QWidget(parent), m_before(before), m_fade(fade)
    {
        // The layer covers the whole window, so without this it would swallow clicks during a
        // fade.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_before->isNull())
            return;
        QPainter p(this);
        // At a tween value of 0.25 the old look is still drawn at 0.75 over the new one.
        p.setOpacity(1.0 - m_fade->value());
        p.drawPixmap(0, 0, *m_before);
    }

private:
    const QPixmap *m_before;
    kit::Tween *m_fade;
};
} // namespace

VantelAntivirusApp::VantelAntivirusApp(ThemeController *theme, AccountService *account, host::WindowManager *windows,
                                       QWidget *parent)
    : VantelAntivirusApp(theme, account, windows, AppShellOptions{}, parent)
{
}

VantelAntivirusApp::VantelAntivirusApp(ThemeController *theme, AccountService *account, host::WindowManager *windows,
                                       const AppShellOptions &options, QWidget *parent)
    : QWidget(parent), m_theme(theme), m_fade(new kit::Tween(kThemeFadeMs, this, kit::easeInOut))
{
    setWindowTitle(QStringLiteral("Vantel Antivirus"));
    kit::installAppStyle();
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    m_shell = new AppShell(theme, account, windows, options);
    m_pause = new PauseWhenHidden(windows, m_shell, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pause);
    // The layer is not in the layout, because it has to lie over the shell; applyTheme() and
    // resizeEvent() give it its size.
    m_fadeLayer = new FadeLayer(&m_before, m_fade, this);
    connect(m_fade, &kit::Tween::changed, m_fadeLayer, qOverload<>(&QWidget::update));
    connect(m_fade, &kit::Tween::finished, this, [this] {
        m_fadeLayer->hide();
        m_before = QPixmap();
    });
    if (m_theme)
        connect(m_theme, &ThemeController::changed, this, [this] { applyTheme(true); });
    // "Follow the system" follows the desktop's own light or dark setting as it changes.
    connect(&SystemAppearance::instance(), &SystemAppearance::changed, this, [this] { applyTheme(true); });
    // Must pass false: m_dark starts as true, so an animated call with a dark theme would return
    // early and never apply the colours.
    applyTheme(false);
}

bool VantelAntivirusApp::crossFading() const
{
    return m_fade->running();
}

void VantelAntivirusApp::applyTheme(bool animate)
{
    const bool dark = m_theme ? m_theme->isDark() : true;
    // The controller also reports changes that leave light or dark as it was; those end here.
    if (animate && dark == m_dark)
        return;
    if (animate && isVisible() && !reduceMotion()) {
        // Has to be taken before the new theme is applied. The grab includes the fade layer if it
        // is showing, so a change in the middle of a fade starts from the mixed look.
        m_before = grab();
        m_fadeLayer->setGeometry(rect());
        m_fadeLayer->show();
        m_fadeLayer->raise();
        m_fade->start();
    }
    m_dark = dark;
    AppTheme::apply(this, dark);
}

void VantelAntivirusApp::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), AppTheme::of(this).colors.background);
}

void VantelAntivirusApp::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_fadeLayer->setGeometry(rect());
}

} // namespace vantel
