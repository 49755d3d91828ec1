// The interface library's entry point, run by the main program once its window and host services exist.

#include "app/licenses.h"
#include "app/app_shell.h"
#include "app/root_view.h"
#include "core/crash_log.h"
#include "kit/theme/app_theme.h"
#include "kit/theme/theme_controller.h"
#include "kit/widgets/window_setup.h"
#include "features/account/account_service.h"
#include "platform/host_services.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

#include <unistd.h>

namespace vantel {

namespace {

// For the start-up benchmark: prints the time from process start to the first paint inside the root view.
class FirstFrameProbe : public QObject
{
public:
    explicit FirstFrameProbe(QWidget *root) : QObject(root), m_root(root) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (event->type() == QEvent::Paint && widget && (widget == m_root || m_root->isAncestorOf(widget))) {
            std::fprintf(stderr, "first-frame-ms %lld\n", static_cast<long long>(msSinceProcessStart()));
            qApp->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    static qint64 msSinceProcessStart()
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
    QWidget *m_root;
};

void reportFirstFrame(QWidget *root)
{
    new FirstFrameProbe(root);
}

constexpr int kShowAnywayMs = 20000;

// Whatever goes wrong while starting, the user gets a window that says so, never a process with nothing on
// screen.
void showStartUpProblem(const host::HostView &view, const QString &text)
{
    if (view.content && !view.content->findChild<QLabel *>(QStringLiteral("startUpProblem"))) {
        auto *layout = view.content->layout() ? view.content->layout() : new QVBoxLayout(view.content);
        auto *label = new QLabel(text, view.content);
        label->setObjectName(QStringLiteral("startUpProblem"));
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        label->setMargin(32);
        layout->addWidget(label);
    }
    if (view.window && !view.window->isVisible()) {
        if (view.window->width() < 400 || view.window->height() < 300)
            view.window->resize(1000, 660);
        view.window->show();
    }
}

// The start-up steps, in order; each waits for the one before.
QCoro::Task<> startUpSteps(host::HostView view);

QCoro::Task<> startUp(host::HostView view)
{
    // A step that never ends must not leave the user with nothing: after a while the window shows anyway.
    auto *showAnyway = new QTimer(view.content);
    showAnyway->setSingleShot(true);
    QObject::connect(showAnyway, &QTimer::timeout, view.content, [view] {
        if (!view.content->findChild<VantelAntivirusApp *>())
            showStartUpProblem(view, QStringLiteral("Vantel is taking longer than usual to start. If nothing "
                                                    "changes, quit Vantel and open it again."));
    });
    showAnyway->start(kShowAnywayMs);
    const QPointer<QTimer> timer(showAnyway);
    try {
        co_await startUpSteps(view);
    } catch (...) {
        if (timer)
            timer->deleteLater();
        showStartUpProblem(view, QStringLiteral("Vantel couldn't start. Quit Vantel and open it again."));
        throw; // recorded in the error log under "start-up"
    }
    if (timer)
        timer->deleteLater();
}

QCoro::Task<> startUpSteps(host::HostView view)
{
    const QPointer<QWidget> content(view.content);
    host::PluginRegistry *registry = view.registry;

    LicenseRegistry::addProducer([] { return QList<LicenseEntry>{stalkerwareAttribution()}; });
    CrashLog::install();
    AppTheme::loadFonts();

    // The theme controller and the account service live for the whole run.
    ThemeController *theme = (co_await ThemeController::load()).release();

    auto *windows = registry->get<host::WindowManager>();
    auto *screens = registry->get<host::ScreenInfo>();
    if (windows && screens)
        co_await setUpDesktopWindowOrRecord(*windows, *screens);
    else
        CrashLog::record(QStringLiteral("window"), QStringLiteral("the window manager is not available"));

    AccountService *account = (co_await AccountService::load(registry->get<host::KeychainStorage>())).release();
    account->startChecks();

    if (!content)
        co_return;
    auto *layout = content->layout() ? content->layout() : new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    AppShellOptions shellOptions;
    shellOptions.files = registry->get<host::FileSelection>();
    auto *root = new VantelAntivirusApp(theme, account, windows, shellOptions, content);
    layout->addWidget(root);
    if (qEnvironmentVariableIsSet("VANTEL_BENCH_FIRST_FRAME"))
        reportFirstFrame(root);
    if (view.window && !view.window->isVisible())
        view.window->show(); // the window set-up could not show it
}

} // namespace
} // namespace vantel

extern "C" Q_DECL_EXPORT int vantel_app_main(vantel::host::HostView *view)
{
    if (!view || !view->window || !view->content || !view->registry)
        return 1;
    vantel::runInBackground(vantel::startUp(*view), QStringLiteral("start-up"));
    return 0;
}
