#include "kit/theme/theme_controller.h"

#include "core/engine/engine_client.h"
#include "core/engine/json_value.h"
#include "core/platform/small_file.h"
#include "kit/theme/system_appearance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace vantel {

ThemeController::ThemeController(QString path, ThemeMode mode, bool mascot, QObject *parent)
    : QObject(parent), m_path(std::move(path)), m_mode(mode), m_mascot(mascot)
{
    // In system mode the theme in force changes with the desktop's appearance; watchers hear of that too.
    connect(&SystemAppearance::instance(), &SystemAppearance::changed, this, [this] {
        if (m_mode == ThemeMode::System)
            emit changed();
    });
}

QCoro::Task<std::unique_ptr<ThemeController>> ThemeController::load()
{
    co_return read(EngineClient::dataDir() + QLatin1Char('/') + QLatin1String(kFileName));
}

std::unique_ptr<ThemeController> ThemeController::read(const QString &path)
{
    ThemeMode mode = ThemeMode::Dark;
    bool mascot = true;
    // Only a regular file of a sensible size is read: a pipe, a device or an endless file in its place counts as
    // no settings.
    if (const std::optional<QByteArray> text = readSmallRegularFile(path, kFileLimit)) {
        const std::optional<QJsonValue> value = json::decode(*text);
        if (value && value->isObject()) {
            const QJsonObject object = value->toObject();
            const QJsonValue theme = object.value(QLatin1String("theme"));
            if (theme.isString())
                mode = modeFromName(theme.toString()).value_or(ThemeMode::Dark);
            const QJsonValue on = object.value(QLatin1String("mascot"));
            if (on.isBool())
                mascot = on.toBool();
        }
    }
    return std::make_unique<ThemeController>(path, mode, mascot);
}

bool ThemeController::isDark() const
{
    switch (m_mode) {
    case ThemeMode::Dark: return true;
    case ThemeMode::Light: return false;
    case ThemeMode::System: return SystemAppearance::instance().prefersDark();
    }
    return true;
}

QCoro::Task<> ThemeController::set(ThemeMode mode)
{
    if (mode == m_mode)
        co_return;
    m_mode = mode;
    emit changed();
    save();
}

QCoro::Task<> ThemeController::setMascot(bool on)
{
    if (on == m_mascot)
        co_return;
    m_mascot = on;
    emit changed();
    save();
}

QCoro::Task<> ThemeController::cycle()
{
    co_await set(next(m_mode));
}

QString ThemeController::modeName(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::System: return QStringLiteral("system");
    case ThemeMode::Light: return QStringLiteral("light");
    case ThemeMode::Dark: return QStringLiteral("dark");
    }
    return QStringLiteral("dark");
}

std::optional<ThemeMode> ThemeController::modeFromName(const QString &name)
{
    for (ThemeMode mode : {ThemeMode::System, ThemeMode::Light, ThemeMode::Dark})
        if (modeName(mode) == name)
            return mode;
    return std::nullopt;
}

ThemeMode ThemeController::next(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::System: return ThemeMode::Light;
    case ThemeMode::Light: return ThemeMode::Dark;
    case ThemeMode::Dark: return ThemeMode::System;
    }
    return ThemeMode::System;
}

QByteArray ThemeController::fileText(ThemeMode mode, bool mascot)
{
    // Written by hand so that the members keep this order and the text has no spaces.
    return QByteArrayLiteral("{\"theme\":\"") + modeName(mode).toLatin1() + QByteArrayLiteral("\",\"mascot\":") +
           (mascot ? QByteArrayLiteral("true") : QByteArrayLiteral("false")) + QByteArrayLiteral("}");
}

bool ThemeController::save() const
{
    // A failed save is not reported: the values in memory stay as set for this run.
    const QString folder = QFileInfo(m_path).absolutePath();
    if (folder == QFileInfo(EngineClient::dataDir()).absoluteFilePath())
        EngineClient::ensureDataDir(); // made for the owner alone, like everything else there
    if (!QFileInfo::exists(folder)) {
        if (!QDir().mkpath(folder))
            return false;
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Written to a temporary file and renamed over the old one, so a crash mid-write never leaves a cut file.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(fileText(m_mode, m_mascot));
    return file.commit();
}

} // namespace vantel
