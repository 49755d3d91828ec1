#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace vantel {

// One notice of the software the application uses: the package names and the licence text.
struct LicenseEntry
{
    QStringList packages;
    QString text;
};

// The registry of notices a licences page would show. Producers are asked only when the list is read.
class LicenseRegistry
{
public:
    using Producer = std::function<QList<LicenseEntry>()>;
    static void addProducer(Producer producer);
    static QList<LicenseEntry> entries();
    static void clear();
};

// The notice for the stalkerware list data.
LicenseEntry stalkerwareAttribution();

} // namespace vantel
