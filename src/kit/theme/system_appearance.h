#pragma once

#include <QObject>
#include <QDBusVariant>
#include <QVariant>

#include <optional>

namespace vantel {

// The desktop's appearance settings, read from the freedesktop settings portal over D-Bus: whether the user prefers
// a dark or light appearance, and whether animations are turned off. Without a portal, GTK_THEME's ":dark" suffix
// gives the appearance; otherwise light, with animations on. Changes the portal reports are followed.
class SystemAppearance : public QObject
{
    Q_OBJECT
public:
    static SystemAppearance &instance();

    bool prefersDark() const;
    bool reduceMotion() const { return m_reduceMotion; }

    // Applies one setting as the portal reports it (namespace, key, value); public so that the portal's signal and
    // tests take the same road.
    void applySetting(const QString &nameSpace, const QString &key, const QVariant &value);

signals:
    void changed();

private:
    SystemAppearance();
    void readPortal();
    Q_SLOT void onSettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value);

    std::optional<bool> m_portalDark;
    bool m_reduceMotion = false;
};

} // namespace vantel
