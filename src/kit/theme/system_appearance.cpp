/*
 * Keeps the desktop's dark or light preference and its animation switch up to date over the
 * session bus. The first use of the single instance reads both settings with blocking calls and
 * then subscribes to the portal's change signal. Both routes end in applySetting, which strips the
 * variants, stores the value and emits changed() only when the stored value differs.
 */
#include "kit/theme/system_appearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace vantel {

namespace {

constexpr const char *kService = "org.freedesktop.portal.Desktop";
constexpr const char *kPath = "/org/freedesktop/portal/desktop";
constexpr const char *kInterface = "org.freedesktop.portal.Settings";
// The limit for each call; the two reads together can hold up the first use of the instance for
// about 800 ms.
constexpr int kPortalTimeoutMs = 400;

// The portal wraps values in one or two variants depending on its version.
QVariant unwrap(QVariant value)
{
    // Each pass peels one layer, so a doubly wrapped 1 takes two passes and a plain value none.
    // The count bounds the nesting that is followed.
    for (int i = 0; i < 3 && value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>(); ++i)
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

SystemAppearance &SystemAppearance::instance()
{
    // Never deleted, so references and connections to it stay valid while the application shuts
    // down.
    static SystemAppearance *appearance = new SystemAppearance;
    return *appearance;
}

SystemAppearance::SystemAppearance()
{
    // A changed() emitted during this read reaches nobody, since no one can connect before
    // instance() returns.
    readPortal();
}

void SystemAppearance::readPortal()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    const QList<std::pair<QString, QString>> keys = {
        {QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme")},
        {QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations")},
    };
    for (const auto &[nameSpace, key] : keys) {
        QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                                           QString::fromLatin1(kInterface), QStringLiteral("Read"));
        call << nameSpace << key;
        // Blocking, so that the values are in place when the constructor ends.
        const QDBusMessage reply = bus.call(call, QDBus::Block, kPortalTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            applySetting(nameSpace, key, reply.arguments().constFirst());
        else if (reply.type() == QDBusMessage::ErrorMessage && reply.errorName().endsWith(QLatin1String("ServiceUnknown")))
            return; // no portal at all: keep the fallbacks
    }
    // The slot is matched by its text at run time: renaming it or changing its parameters means
    // changing this string too.
    bus.connect(QString::fromLatin1(kService), QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                QStringLiteral("SettingChanged"), this, SLOT(onSettingChanged(QString,QString,QDBusVariant)));
}

void SystemAppearance::onSettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value)
{
    applySetting(nameSpace, key, value.variant());
}

void SystemAppearance::applySetting(const QString &nameSpace, const QString &key, const QVariant &raw)
{
    const QVariant value = unwrap(raw);
    if (nameSpace == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme")) {
        bool ok = false;
        const uint scheme = value.toUInt(&ok);
        // 1 gives dark and 2 light. Another number, or a value that is no number, leaves this
        // empty, which hands the choice to GTK_THEME.
        std::optional<bool> dark;
        if (ok && scheme == 1)
            dark = true;
        else if (ok && scheme == 2)
            dark = false;
        // Empty and light are different states here, so going from 2 to 0 also emits. The value is
        // stored first because listeners read it back through prefersDark().
        if (dark != m_portalDark) {
            m_portalDark = dark;
            emit changed();
        }
    } else if (nameSpace == QLatin1String("org.gnome.desktop.interface") && key == QLatin1String("enable-animations")) {
        // A missing value keeps animations on; only a value that reads as false reduces motion.
        const bool reduce = value.isValid() && !value.toBool();
        if (reduce != m_reduceMotion) {
            m_reduceMotion = reduce;
            emit changed();
        }
    }
}

bool SystemAppearance::prefersDark() const
{
    // An explicit light answer from the portal also wins over the environment variable.
    if (m_portalDark)
        return *m_portalDark;
    return qEnvironmentVariable("GTK_THEME").endsWith(QLatin1String(":dark"), Qt::CaseInsensitive);
}

} // namespace vantel
