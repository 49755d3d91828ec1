// Roles for the custom-painted controls, so a screen reader knows what it meets: pictures as graphics, painted
// text as static text, a toast as an alert. Their names are the accessible names they set themselves.

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace {

QAccessibleInterface *kitAccessible(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    struct Role
    {
        const char *name;
        QAccessible::Role role;
    };
    static const Role roles[] = {
        {"vantel::VantelMark", QAccessible::Graphic},   {"vantel::Wordmark", QAccessible::Graphic},
        {"vantel::BrandLockup", QAccessible::Graphic},  {"vantel::BrandTile", QAccessible::Graphic},
        {"vantel::StateShield", QAccessible::Graphic},  {"vantel::StatusText", QAccessible::StaticText},
        {"vantel::ToastCard", QAccessible::AlertMessage}, {"vantel::GlassPanel", QAccessible::Pane},
        {"vantel::FeatureCard", QAccessible::Pane},
    };
    for (const Role &r : roles)
        if (className == QLatin1String(r.name))
            return new QAccessibleWidget(widget, r.role);
    return nullptr;
}

const bool installed = [] {
    QAccessible::installFactory(kitAccessible);
    return true;
}();

} // namespace
