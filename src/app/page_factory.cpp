#include "app/page_factory.h"

#include "app/destinations.h"
#include "features/scan/scan_page.h"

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
} // namespace

QWidget *makePage(int index, const PageContext &context)
{
    switch (index) {
    case pages::kScan:
        return new ScanPage(context.scan);
    default:
        return emptyPage(index);
    }
}

} // namespace vantel
