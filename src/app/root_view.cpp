#include "app/root_view.h"

#include "app/app_shell.h"
#include "core/theme/app_theme.h"
#include "core/theme/system_appearance.h"
#include "core/theme/theme_controller.h"
#include "core/widgets/kit_paint.h"
#include "core/widgets/motion.h"
#include "core/widgets/pause_when_hidden.h"

#include <QFile>
#include <QPainter>
#include <QVBoxLayout>

#include <cstdio>

#include <unistd.h>

namespace vantel {

namespace {
// Paints the look from before a theme change over everything, fading out.
class FadeLayer : public QWidget
{
public:
    FadeLayer(const QPixmap *before, kit::Tween *fade, QWidget *parent)
        : QWidget(parent), m_before(before), m_fade(fade)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_before->isNull())
            return;
        QPainter p(this);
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
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    m_shell = new AppShell(theme, account, windows, options);
    m_pause = new PauseWhenHidden(windows, m_shell, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pause);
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
    applyTheme(false);
}

bool VantelAntivirusApp::crossFading() const
{
    return m_fade->running();
}

void VantelAntivirusApp::applyTheme(bool animate)
{
    const bool dark = m_theme ? m_theme->isDark() : true;
    if (animate && dark == m_dark)
        return;
    if (animate && isVisible() && !reduceMotion()) {
        m_before = grab();
        m_fadeLayer->setGeometry(rect());
        m_fadeLayer->show();
        m_fadeLayer->raise();
        m_fade->start();
    }
    m_dark = dark;
    AppTheme::apply(this, dark);
}

namespace {
// Milliseconds since this process started, from the kernel's own record of the start.
qint64 msSinceProcessStart()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    QFile uptime(QStringLiteral("/proc/uptime"));
    if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20)
        return -1;
    const double startedAt = fields.at(19).toDouble() / double(sysconf(_SC_CLK_TCK));
    const double now = uptime.readAll().split(' ').value(0).toDouble();
    return qint64((now - startedAt) * 1000.0);
}
} // namespace

void VantelAntivirusApp::paintEvent(QPaintEvent *)
{
    // The start-up benchmark asks when the first frame was painted.
    static bool reported = false;
    if (!reported && qEnvironmentVariableIsSet("VANTEL_BENCH_FIRST_FRAME")) {
        reported = true;
        std::fprintf(stderr, "first-frame-ms %lld\n", static_cast<long long>(msSinceProcessStart()));
    }
    QPainter p(this);
    p.fillRect(rect(), AppTheme::of(this).colors.background);
}

void VantelAntivirusApp::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_fadeLayer->setGeometry(rect());
}

} // namespace vantel
