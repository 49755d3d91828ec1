#pragma once

#include "kit/theme/shield_colors.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace vantel {

// The theme data derived from one role-colour set: the colours and measures every view reads besides the roles.
struct ThemeData
{
    bool dark = true;
    ShieldColors colors;
    QColor primary;      // FF4CB8FF in the dark theme, brand in the light one
    QColor secondary;    // accent
    QColor surface;
    QColor onSurface;
    QColor error;        // danger
    QColor textButton;   // foreground of text buttons
    QColor snackBar;     // toast background
    int cardElevation = 0; // 6 when the shadow role is visible, else 0
    int cardRadius = 20;
    int cardGap = 12;
    int buttonRadius = 12;
    int chipRadius = 10;
    int dialogRadius = 18;
    int menuRadius = 12;
};

// The light and dark themes of the interface and the brand text style. No instances.
class AppTheme
{
public:
    AppTheme() = delete;

    static constexpr const char *kBrandFamily = "Sora";
    static constexpr const char *kIconFamily = "Material Icons";
    static constexpr const char *kOutlinedIconFamily = "Material Icons Outlined";
    static constexpr const char *kRoundedIconFamily = "Material Icons Round";

    static ThemeData dark();
    static ThemeData light();
    static ThemeData data(bool dark) { return dark ? AppTheme::dark() : AppTheme::light(); }
    // The theme data in force for a widget (dark when its palette's window colour is dark).
    static ThemeData of(const QWidget *w);

    // Installs the theme on a widget tree and the application: palette (tooltips too) and body font. Loads the
    // bundled fonts first. It sets no style sheet: a style sheet above a widget pins its palette, so theme switches
    // would stop reaching it; controls paint from the palette and ShieldColors::of(widget).
    static void apply(QWidget *root, bool dark);

    // Registers the bundled "Sora" and Material icon fonts with the application once; true when both are available.
    static bool loadFonts();

    // The title text style: the "Sora" family at the given pixel size. The weight picks the nominal weight
    // w100..w900 by index clamp(round(weight / 100) - 1, 0, 8), halves rounding away from zero.
    static QFont brand(qreal pixelSize, int weight, qreal letterSpacing = 0);
    static QFont::Weight nominalWeight(double weight);

    // The text styles that differ from the toolkit's standard ones: headline medium (28 px) and headline small
    // (24 px) in the brand style at weights 700 and 600 with letter spacing -1.0 and -0.4; title medium (16 px)
    // at weight 600.
    static QFont headlineMedium() { return brand(28, 700, -1.0); }
    static QFont headlineSmall() { return brand(24, 600, -0.4); }
    static QFont titleMedium() { return body(16, 600); }

    // The body font of the interface at a pixel size and weight.
    static QFont body(qreal pixelSize, int weight = 400);
    static QStringList bodyFamilies();

    // The Material icon glyph of a named icon ("help", "info_outline", "gpp_bad_rounded"); a style suffix
    // ("_rounded", "_outlined", "_sharp") gives the code point of the plain name, drawn in the font of that style
    // by iconFont(size, name). Empty for an unknown name.
    static QString iconGlyph(const QString &name);
    static QFont iconFont(qreal pixelSize);
    // The icon font for a named icon: the outlined font for "…_outlined", the rounded one for "…_rounded", else
    // the filled one. The glyph is iconGlyph(name) (the three fonts share their code points).
    static QFont iconFont(qreal pixelSize, const QString &name);
};

} // namespace vantel
