// The role colours and type of both themes on one sheet each.

#include "screen_registry.h"

#include "kit/theme/app_theme.h"

#include <QPainter>

namespace {

// Paints one theme's colours and type samples from top to bottom: swatches, the gradient bar,
// icons and body text. The flag given at construction picks the palette, which each paint fetches
// afresh. The registered function makes one sheet per theme and passes the same flag to the stage,
// so sheet and surroundings agree.
class ThemeSheet : public QWidget
{
public:
    explicit ThemeSheet(bool dark) : m_dark(dark) { setMinimumSize(760, 360); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        using vantel::AppTheme;
        const vantel::ThemeData t = AppTheme::data(m_dark);
        const vantel::ShieldColors &c = t.colors;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const std::pair<const char *, QColor> roles[] = {
            {"success", c.success}, {"danger", c.danger},         {"warning", c.warning}, {"neutral", c.neutral},
            {"brand", c.brand},     {"accent", c.accent},         {"background", c.background}, {"glass", c.glass},
            {"hairline", c.hairline}, {"muted", c.muted},         {"subtle", c.subtle},   {"shadow", c.shadow},
        };
        p.setFont(AppTheme::brand(22, 700, -0.6));
        p.setPen(t.onSurface);
        p.drawText(QPointF(0, 26), m_dark ? QStringLiteral("Dark theme") : QStringLiteral("Light theme"));
        const int w = 118, h = 64, gap = 10;
        // The bound repeats the length of roles, so a new role needs it raised too. A third row
        // would start at y = 244 and run into the gradient bar at 256.
        for (int i = 0; i < 12; ++i) {
            // Column is i % 6 and row is i / 6: index 7 lands at x = 128, y = 146. The 34 px
            // between rows hold the labels.
            const QRectF box((i % 6) * (w + gap), 48 + (i / 6) * (h + 34), w, h);
            p.setPen(QPen(c.hairline, 1));
            p.setBrush(roles[i].second);
            p.drawRoundedRect(box, 12, 12);
            p.setPen(c.muted);
            p.setFont(AppTheme::body(12, 600));
            // The label box starts 4 px under the swatch and is 18 px high: top moves by 68,
            // bottom by 22.
            p.drawText(box.adjusted(2, h + 4, 0, 22), Qt::AlignLeft | Qt::AlignTop, QString::fromLatin1(roles[i].first));
        }
        // Dropping the last gap ends the bar flush with the sixth swatch, at 6 * 128 - 10 = 758.
        const QRectF bar(0, 256, 6 * (w + gap) - gap, 28);
        p.setPen(Qt::NoPen);
        p.setBrush(c.brandGradient(bar));
        p.drawRoundedRect(bar, 14, 14);
        p.setPen(Qt::white);
        p.setFont(AppTheme::brand(14, 600));
        p.drawText(bar, Qt::AlignCenter, QStringLiteral("Brand gradient"));
        p.setPen(t.onSurface);
        p.setFont(AppTheme::iconFont(24));
        QString icons;
        for (const char *name : {"shield", "help", "info_outline", "brightness_auto", "light_mode", "dark_mode"})
            icons += AppTheme::iconGlyph(QString::fromLatin1(name)) + QLatin1Char(' ');
        p.drawText(QPointF(0, 330), icons);
        p.setFont(AppTheme::body(14));
        p.drawText(QPointF(260, 326), QStringLiteral("Body text, 14 px"));
    }

private:
    bool m_dark;
};

} // namespace

VANTEL_SCREENS(theme)
{
    for (bool dark : {false, true})
        ctx.shoot(ctx.stage(new ThemeSheet(dark), dark, {760, 350}), QStringLiteral("theme_roles_") + screens::themeName(dark));
}
