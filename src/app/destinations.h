#pragma once

#include <QList>
#include <QString>

namespace vantel {

// One item of the sidebar: its icons (outlined, and filled while selected), label and the title bar's hint.
struct Destination
{
    QString outlinedIcon;
    QString filledIcon;
    QString label;
    QString hint;
};

namespace pages {
constexpr int kProtection = 0;
constexpr int kScan = 1;
constexpr int kInternet = 2;
constexpr int kPrivacy = 3;
constexpr int kSmartHome = 4;
constexpr int kCleanup = 5;
constexpr int kPerformance = 6;
constexpr int kThreats = 7;
constexpr int kQuarantine = 8;
constexpr int kRecovery = 9;
constexpr int kSettings = 10;
constexpr int kAccount = 99;
} // namespace pages

// The eleven destinations, in sidebar order.
const QList<Destination> &destinations();

// The page index the window opens on: VANTEL_START_PAGE as a whole number, 0 when missing or not a number.
int startPage(const QByteArray &value);

// Title and subtitle of the title bar on a page.
QString pageTitle(int index);
QString pageSubtitle(int index);

} // namespace vantel
