// The interface library's entry point, run by the main program once its window and host services exist.

#include "app/licenses.h"
#include "app/root_view.h"
#include "core/crash_log.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_controller.h"
#include "core/widgets/window_setup.h"
#include "features/account/account_service.h"
#include "platform/host_services.h"

#include <QVBoxLayout>
#include <QWidget>

namespace vantel {

namespace {

// The start-up steps, in order; each waits for the one before.
QCoro::Task<> startUp(host::HostView view)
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
    auto *root = new VantelAntivirusApp(theme, account, windows, content);
    layout->addWidget(root);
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
