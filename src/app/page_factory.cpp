#include "app/page_factory.h"

#include "app/destinations.h"
#include "features/cleanup/junk_card.h"
#include "features/dashboard/dashboard_page.h"
#include "features/quarantine/quarantine_page.h"
#include "features/scan/scan_page.h"
#include "features/settings/settings_page.h"
#include "features/threats/threats_page.h"

#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

namespace vantel {

namespace {
// The page area of a screen that this build does not have yet: empty, under its title.
QWidget *emptyPage(int index)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("emptyPage%1").arg(index));
    return page;
}

// Page 5 until the whole clean-up page is built: the junk cleaner alone, in a scrolling column.
QWidget *junkOnlyPage(EngineClient *client)
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("cleanupPage"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 0, 24, 24);
    column->addWidget(new JunkCard(client));
    column->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}
} // namespace

QWidget *makePage(int index, const PageContext &context)
{
    switch (index) {
    case pages::kProtection:
        return new DashboardPage(context.status, context.startScan, context.openInternet, context.open);
    case pages::kScan:
        return new ScanPage(context.scan);
    case pages::kThreats:
        return new ThreatsPage(context.status);
    case pages::kCleanup:
        return junkOnlyPage(context.client);
    case pages::kQuarantine:
        return new QuarantinePage(context.client);
    case pages::kInternet:
    case pages::kPrivacy:
    case pages::kSmartHome:
    case pages::kPerformance:
    case pages::kRecovery:
    case pages::kAccount:
        return emptyPage(index);
    case pages::kSettings:
    default:
        // Every index without a page of its own shows the settings.
        return new SettingsPage(context.client, context.theme);
    }
}

} // namespace vantel
