// The status document and its fixture.

#include "standin_engine.h"

#include <QDateTime>
#include <QJsonArray>

namespace standin {

namespace {
QJsonObject fixtureStatus()
{
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    return QJsonObject{
        {QStringLiteral("version"), QStringLiteral("4.2.0")},
        {QStringLiteral("signatures"), 8421337},
        {QStringLiteral("yara_enabled"), true},
        {QStringLiteral("yara_rules"), 5120},
        {QStringLiteral("realtime"),
         QJsonObject{{QStringLiteral("running"), true},
                     {QStringLiteral("paths"), QJsonArray{QStringLiteral("~/Downloads"), QStringLiteral("~/Desktop")}}}},
        {QStringLiteral("quarantine_count"), 0},
        {QStringLiteral("threats_open"), 0},
        {QStringLiteral("last_update"), now},
        {QStringLiteral("database_stale"), false},
    };
}
} // namespace

void installCoreRoutes(Engine &engine)
{
    engine.status() = fixtureStatus();
    engine.route("GET", QStringLiteral("/status"), [&engine](const Request &) { return Reply::json(engine.status()); });
}

} // namespace standin
