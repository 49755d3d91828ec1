/*
 * Turns a page index into a new page widget, passing each page only the parts of the context that
 * it uses. AppShell::showPage() fills the context and calls this each time it replaces the page.
 */
#include "app/page_factory.h"

#include "app/destinations.h"
#include "features/account/account_page.h"
#include "features/cleanup/cleanup_page.h"
#include "features/dashboard/dashboard_page.h"
#include "features/internet/internet_page.h"
#include "features/performance/performance_page.h"
#include "features/privacy/privacy_page.h"
#include "features/quarantine/quarantine_page.h"
#include "features/recovery/recovery_page.h"
#include "features/scan/scan_page.h"
#include "features/settings/settings_page.h"
#include "features/smarthome/smarthome_page.h"
#include "features/threats/threats_page.h"

#include <QWidget>

namespace vantel {

// The widget is returned without a parent, so the caller owns it until it sets one, as showPage()
// does.
QWidget *makePage(int index, const PageContext &context)
{
    switch (index) {
    case pages::kProtection:
        return new DashboardPage(context.status, context.startScan, context.openInternet, context.open);
    case pages::kScan:
        return new ScanPage(context.scan);
    case pages::kPrivacy:
        return new PrivacyPage(context.status);
    case pages::kThreats:
        return new ThreatsPage(context.status);
    case pages::kInternet:
        return new InternetSecurityPage(context.status);
    case pages::kQuarantine:
        return new QuarantinePage(context.client);
    case pages::kCleanup:
        // The focus is handed over at construction, which is why a new focus needs a new page.
        return new CleanupPage(context.status, context.cleanupFocus);
    case pages::kPerformance:
        return new PerformancePage(context.status, context.openCleanup);
    case pages::kRecovery:
        return new RecoveryPage(context.status, context.files);
    case pages::kSmartHome:
        return new smarthome::SmartHomePage(context.status);
    case pages::kAccount:
        return new AccountPage(context.account);
    case pages::kSettings:
    // kSettings shares the default branch, so index 10 and an unknown index such as 42 give the
    // same page. The braces give the local variable a scope of its own inside the switch.
    default:
        // Every index without a page of its own shows the settings.
    {
        auto *settings = new SettingsPage(context.client, context.theme);
        settings->setStatusController(context.status);
        return settings;
    }
    }
}

} // namespace vantel
