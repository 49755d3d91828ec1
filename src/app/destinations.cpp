/*
 * Holds the table that gives the numbered pages their icons, label and hint, and turns a page
 * index into title bar texts. The position in the list is the page index, shared with the
 * constants in `pages`, the sidebar rows and makePage(). The account page has index 99, outside
 * the list, so the lookups treat it separately.
 */
#include "app/destinations.h"

namespace vantel {

// The list is built on the first call and the same one is returned afterwards. Its order must
// match the `pages` constants: the sixth entry, Cleanup, sits at position 5, which is
// pages::kCleanup. Moving an entry means changing its constant too.
const QList<Destination> &destinations()
{
    static const QList<Destination> list = {
        {QStringLiteral("shield_outlined"), QStringLiteral("shield"), QStringLiteral("Protection"),
         QStringLiteral("Your device security at a glance")},
        {QStringLiteral("radar"), QStringLiteral("radar"), QStringLiteral("Scan"),
         QStringLiteral("Check your computer for viruses, ransomware and other threats")},
        {QStringLiteral("public"), QStringLiteral("public"), QStringLiteral("Internet Security"),
         QStringLiteral("Safe browsing, firewall, Wi-Fi and password checks")},
        {QStringLiteral("fingerprint"), QStringLiteral("fingerprint"), QStringLiteral("Privacy"),
         QStringLiteral("Scams, data leaks, remote access, camera and extensions")},
        {QStringLiteral("home_outlined"), QStringLiteral("home"), QStringLiteral("Smart Home"),
         QStringLiteral("Your home Wi-Fi and the devices on it")},
        {QStringLiteral("cleaning_services_outlined"), QStringLiteral("cleaning_services"), QStringLiteral("Cleanup"),
         QStringLiteral("Junk files, big and duplicate files, and apps you no longer need")},
        {QStringLiteral("speed"), QStringLiteral("speed"), QStringLiteral("Performance"),
         QStringLiteral("Start faster, run smoother, and keep your apps up to date")},
        {QStringLiteral("bug_report_outlined"), QStringLiteral("bug_report"), QStringLiteral("Threats"),
         QStringLiteral("What Vantel found, and what to do with each one")},
        {QStringLiteral("inventory_2_outlined"), QStringLiteral("inventory_2"), QStringLiteral("Quarantine"),
         QStringLiteral("Isolated files, encrypted so they cannot run")},
        {QStringLiteral("home_repair_service_outlined"), QStringLiteral("home_repair_service"),
         QStringLiteral("Recovery"),
         QStringLiteral("Get files back from this Mac, USB sticks, memory cards and USB disks")},
        {QStringLiteral("tune"), QStringLiteral("tune"), QStringLiteral("Settings"),
         QStringLiteral("Choose how Vantel protects this computer")},
    };
    return list;
}

int startPage(const QByteArray &value)
{
    bool ok = false;
    // Spaces around the number are allowed: " 3 " gives 3, while "abc" and an empty value give 0.
    // The range is not checked, so "42" gives 42, for which makePage() builds the settings page
    // and the titles are empty.
    const int page = value.trimmed().toInt(&ok);
    return ok ? page : 0;
}

QString pageTitle(int index)
{
    // Tested first because 99 lies past the end of the list. Other indexes outside the list,
    // negative ones included, give an empty string.
    if (index == pages::kAccount)
        return QStringLiteral("Account");
    if (index >= 0 && index < destinations().size())
        return destinations().at(index).label;
    return {};
}

QString pageSubtitle(int index)
{
    // The account page has a title but no subtitle.
    if (index == pages::kAccount)
        return {};
    if (index >= 0 && index < destinations().size())
        return destinations().at(index).hint;
    return {};
}

} // namespace vantel
