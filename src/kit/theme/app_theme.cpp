/*
 * Derives the application's look from a light or dark ShieldColors set: theme data, fonts, icon
 * glyphs and the Qt palette. The build helper fills a ThemeData from a set, and apply spreads its
 * colours over a widget tree and the whole application. The brand and icon fonts come from bundled
 * resources, so the methods that build them call loadFonts first. An icon takes two matching calls
 * with the same name: iconGlyph for the character and iconFont for the style to draw it in.
 */
#include "kit/theme/app_theme.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QPalette>
#include <QToolTip>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace vantel {

namespace {

// Registered by loadFonts and later requested by family name, not by path, so a replacement file
// must carry the family name that the font methods ask for.
constexpr const char *kFontFiles[] = {
    ":/vantel/fonts/Sora-Thin.otf",     ":/vantel/fonts/Sora-ExtraLight.otf", ":/vantel/fonts/Sora-Light.otf",
    ":/vantel/fonts/Sora-Regular.otf",  ":/vantel/fonts/Sora-SemiBold.otf",   ":/vantel/fonts/Sora-Bold.otf",
    ":/vantel/fonts/Sora-ExtraBold.otf", ":/vantel/fonts/MaterialIcons-Regular.ttf",
    ":/vantel/fonts/MaterialIconsOutlined-Regular.woff2", ":/vantel/fonts/MaterialIconsRound-Regular.woff2",
};

// Keeps the alpha byte, which QColor's own QRgb constructor ignores; a literal without the leading
// FF would therefore come out transparent.
QColor argb(QRgb v)
{
    return QColor::fromRgba(v);
}

ThemeData build(bool dark, const ShieldColors &set)
{
    ThemeData t;
    t.dark = dark;
    t.colors = set;
    t.primary = dark ? argb(0xFF4CB8FF) : set.brand;
    t.secondary = set.accent;
    t.surface = dark ? argb(0xFF0F1C2E) : argb(0xFFFFFFFF);
    t.onSurface = dark ? argb(0xFFECEDF8) : argb(0xFF12132A);
    t.error = set.danger;
    t.textButton = dark ? argb(0xFF5CC6FF) : set.brand;
    t.snackBar = dark ? argb(0xFF13253D) : argb(0xFF0B2540);
    // Only a fully transparent shadow colour makes cards flat; an alpha of 1 already gives the
    // full elevation of 6.
    t.cardElevation = set.shadow.alpha() != 0 ? 6 : 0;
    return t;
}

// Reads lines made of a name, one space and a hexadecimal code, so "home e88a" maps "home" to
// U+E88A. If a name occurs twice, the later line wins.
QHash<QString, QChar> loadCodepoints()
{
    QHash<QString, QChar> map;
    QFile file(QStringLiteral(":/vantel/fonts/MaterialIcons-Regular.codepoints"));
    // Without the resource the map stays empty, and iconGlyph then returns an empty string for
    // every name.
    if (!file.open(QIODevice::ReadOnly))
        return map;
    while (!file.atEnd()) {
        const QList<QByteArray> parts = file.readLine().trimmed().split(' ');
        // Skips blank lines, and also lines with a doubled space, since split keeps the empty part
        // between the two.
        if (parts.size() != 2)
            continue;
        bool ok = false;
        const uint code = parts[1].toUInt(&ok, 16);
        // One QChar holds a single UTF-16 unit; a code above FFFF would need a surrogate pair, so
        // it is left out.
        if (ok && code <= 0xFFFF)
            map.insert(QString::fromLatin1(parts[0]), QChar(char16_t(code)));
    }
    return map;
}

} // namespace

ThemeData AppTheme::dark()
{
    return build(true, ShieldColors::dark());
}

ThemeData AppTheme::light()
{
    return build(false, ShieldColors::light());
}

ThemeData AppTheme::of(const QWidget *w)
{
    return data(ShieldColors::isDarkPalette(w));
}

// Registers the fonts on the first call and returns that cached result afterwards, so a failure is
// not retried. Qt's font database needs the application object to exist by then.
bool AppTheme::loadFonts()
{
    static const bool loaded = [] {
        bool ok = true;
        // The registration stands before "&& ok" so that one failed font does not short-circuit
        // the rest.
        for (const char *path : kFontFiles)
            ok = QFontDatabase::addApplicationFont(QString::fromLatin1(path)) >= 0 && ok;
        return ok;
    }();
    return loaded;
}

// Snaps to a multiple of 100 between 100 and 900: 450 gives index 4 and so 500, 449 gives 400, 0
// is raised to 100 and 1000 is lowered to 900.
QFont::Weight AppTheme::nominalWeight(double weight)
{
    // std::round rounds halves away from zero.
    const int index = std::clamp(static_cast<int>(std::round(weight / 100.0)) - 1, 0, 8);
    return static_cast<QFont::Weight>((index + 1) * 100);
}

QFont AppTheme::brand(qreal pixelSize, int weight, qreal letterSpacing)
{
    loadFonts();
    QFont font(QString::fromLatin1(kBrandFamily));
    // The body families follow the brand family so that characters it lacks come from the same
    // fonts as the surrounding text.
    font.setFamilies(QStringList{QString::fromLatin1(kBrandFamily)} + bodyFamilies());
    // Qt takes whole pixel sizes above zero, so 13.5 becomes 14 and anything that rounds to zero
    // or less becomes 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
    font.setWeight(nominalWeight(weight));
    if (letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// In order of preference: Qt uses the first family that is installed.
QStringList AppTheme::bodyFamilies()
{
    return {QStringLiteral("Segoe UI Variable Text"), QStringLiteral("Segoe UI"), QStringLiteral("Roboto"),
            QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans")};
}

// Needs no loadFonts call, because none of its families is among the bundled files.
QFont AppTheme::body(qreal pixelSize, int weight)
{
    QFont font;
    font.setFamilies(bodyFamilies());
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
    font.setWeight(nominalWeight(weight));
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// Tries the exact name first, so an entry that itself ends in a style suffix is still found.
// Otherwise "home_rounded" is looked up as "home"; the rounded look comes from the font, not the
// character. An unknown name gives an empty string.
QString AppTheme::iconGlyph(const QString &name)
{
    static const QHash<QString, QChar> codepoints = loadCodepoints();
    auto it = codepoints.constFind(name);
    if (it != codepoints.constEnd())
        return QString(*it);
    for (const QLatin1String suffix : {QLatin1String("_rounded"), QLatin1String("_outlined"), QLatin1String("_sharp")}) {
        if (name.endsWith(suffix)) {
            it = codepoints.constFind(name.chopped(suffix.size()));
            if (it != codepoints.constEnd())
                return QString(*it);
        }
    }
    return {};
}

QFont AppTheme::iconFont(qreal pixelSize)
{
    loadFonts();
    QFont font(QString::fromLatin1(kIconFamily));
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// Chooses the family by the name's suffix. A "_sharp" name has no family here and keeps the filled
// font, though iconGlyph still resolves it.
QFont AppTheme::iconFont(qreal pixelSize, const QString &name)
{
    QFont font = iconFont(pixelSize);
    const char *family = name.endsWith(QLatin1String("_outlined")) ? kOutlinedIconFamily
                         : name.endsWith(QLatin1String("_rounded")) ? kRoundedIconFamily
                                                                     : nullptr;
    // A style the fonts lack falls back to the filled glyph.
    if (family)
        font.setFamilies({QString::fromLatin1(family), QString::fromLatin1(kIconFamily)});
    return font;
}

// A null root is allowed and updates only the application-wide palette and fonts.
void AppTheme::apply(QWidget *root, bool dark)
{
    loadFonts();
    const ThemeData t = data(dark);
    const ShieldColors &c = t.colors;
    QPalette p;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, c.background);
        p.setColor(group, QPalette::WindowText, t.onSurface);
        p.setColor(group, QPalette::Base, t.surface);
        p.setColor(group, QPalette::AlternateBase, lerpColor(t.surface, c.background, 0.5));
        p.setColor(group, QPalette::Text, t.onSurface);
        p.setColor(group, QPalette::Button, t.surface);
        p.setColor(group, QPalette::ButtonText, t.onSurface);
        p.setColor(group, QPalette::BrightText, QColor(Qt::white));
        p.setColor(group, QPalette::Highlight, c.brand);
        p.setColor(group, QPalette::HighlightedText, QColor(Qt::white));
        p.setColor(group, QPalette::ToolTipBase, t.surface);
        p.setColor(group, QPalette::ToolTipText, t.onSurface);
        p.setColor(group, QPalette::PlaceholderText, c.muted);
        p.setColor(group, QPalette::Link, t.textButton);
        p.setColor(group, QPalette::LinkVisited, t.textButton);
        p.setColor(group, QPalette::Light, lerpColor(t.surface, QColor(Qt::white), 0.2));
        p.setColor(group, QPalette::Midlight, lerpColor(t.surface, QColor(Qt::white), 0.1));
        p.setColor(group, QPalette::Mid, c.muted);
        p.setColor(group, QPalette::Dark, lerpColor(t.surface, QColor(Qt::black), 0.3));
        p.setColor(group, QPalette::Shadow, QColor(Qt::black));
    }
    // Must follow the loop, which has just given the disabled group the full-strength text
    // colours.
    p.setColor(QPalette::Disabled, QPalette::WindowText, withOpacity(t.onSurface, 0.38));
    p.setColor(QPalette::Disabled, QPalette::Text, withOpacity(t.onSurface, 0.38));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, withOpacity(t.onSurface, 0.38));

    const QFont font = body(14);
    if (root) {
        root->setPalette(p);
        root->setFont(font);
    }
    // The cast fails when there is no application object or it is not a widget application, and
    // the global settings are then skipped.
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        // Tooltips and menus are windows of their own; they take the application's palette. No application-wide
        // style sheet is set: with one in force, Qt pins each polished widget's palette and a theme switch would
        // no longer reach the children.
        QApplication::setPalette(p);
        QToolTip::setPalette(p);
        QApplication::setFont(font);
    }
}

} // namespace vantel
