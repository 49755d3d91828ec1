/*
 * Collects licence notices from registered functions and joins them into one list when it is read.
 */
#include "app/licenses.h"

namespace vantel {

namespace {
QList<LicenseRegistry::Producer> &producers()
{
    // A local static is built on first use, so producers can register even while other static
    // objects are being initialised.
    static QList<LicenseRegistry::Producer> list;
    return list;
}
} // namespace

void LicenseRegistry::addProducer(Producer producer)
{
    producers().append(std::move(producer));
}

QList<LicenseEntry> LicenseRegistry::entries()
{
    QList<LicenseEntry> out;
    // Producers run again on each call, in the order they were added; nothing is cached and
    // duplicates stay.
    for (const Producer &p : producers())
        out += p();
    return out;
}

void LicenseRegistry::clear()
{
    producers().clear();
}

LicenseEntry stalkerwareAttribution()
{
    return {{QStringLiteral("Stalkerware Indicators (Echap)")},
            QStringLiteral("Vantel's list of known stalkerware apps comes from the Stalkerware Indicators project by "
                           "Echap (https://github.com/AssoEchap/stalkerware-indicators), licensed under the Creative "
                           "Commons Attribution 4.0 International licence "
                           "(https://creativecommons.org/licenses/by/4.0/). Only package and app names are used.")};
}

} // namespace vantel
