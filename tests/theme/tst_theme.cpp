/*
 * Compares the theme's colours, fonts, icons and choice of light or dark with fixed expected
 * values. A slot ending in _data supplies the rows for the slot it is named after, which runs once
 * per row. The font tests load the bundled fonts themselves, so they don't depend on an earlier
 * test. The last test feeds settings straight into the shared SystemAppearance instance, with no
 * bus involved, and watches the controllers react.
 */
#include "kit/theme/app_theme.h"
#include "kit/theme/system_appearance.h"
#include "kit/theme/theme_controller.h"
#include "kit/widgets/motion.h"

#include <QDBusVariant>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

using namespace vantel;

class TestTheme : public QObject
{
    Q_OBJECT

private slots:
    // Colours are written as 0xAARRGGBB, all fully opaque, and compared through rgba() so that
    // alpha counts too.
    void theStateColours_data()
    {
        QTest::addColumn<ProtectionState>("state");
        QTest::addColumn<QRgb>("dark");
        QTest::addColumn<QRgb>("light");
        QTest::newRow("checking: brand") << ProtectionState::Checking << 0xFF1E9BF0u << 0xFF0E86E0u;
        QTest::newRow("protected: success") << ProtectionState::Protected << 0xFF2BD49Au << 0xFF0E9F6Eu;
        QTest::newRow("attention: warning") << ProtectionState::Attention << 0xFFF2B23Au << 0xFFC77A06u;
        QTest::newRow("threat: danger") << ProtectionState::Threat << 0xFFFF5C6Cu << 0xFFD62839u;
        QTest::newRow("off: neutral") << ProtectionState::Off << 0xFF8FA0B5u << 0xFF67788Du;
    }

    void theStateColours()
    {
        QFETCH(ProtectionState, state);
        QFETCH(QRgb, dark);
        QFETCH(QRgb, light);
        QCOMPARE(ShieldColors::dark().forState(state).rgba(), dark);
        QCOMPARE(ShieldColors::light().forState(state).rgba(), light);
    }

    // A null target leaves the set as it is, and both ends must be exact. Halfway values round up:
    // alpha 8C and D9 are 140 and 217, their middle 178.5 becomes 179, or B3; red 0E and FF give
    // 134.5, so 135, or 87.
    void lerpRunsFromOneSetToTheOther()
    {
        const ShieldColors &d = ShieldColors::dark();
        const ShieldColors &l = ShieldColors::light();
        QCOMPARE(d.lerp(nullptr, 0.5), d);
        QCOMPARE(d.lerp(&l, 0.0), d);
        QCOMPARE(d.lerp(&l, 1.0), l);
        // Every channel on its own, alpha included: glass 8C0E1C30 -> D9FFFFFF halfway.
        QCOMPARE(d.lerp(&l, 0.5).glass.rgba(), qRgba(0x87, 0x8E, 0x98, 0xB3));
        // role() looks a colour up by enum value, so a blended set has to answer through it just
        // as it does through its fields.
        for (ShieldRole role : {ShieldRole::Success, ShieldRole::Shadow, ShieldRole::Hairline})
            QCOMPARE(d.lerp(&l, 1.0).role(role), l.role(role));
    }

    // The gradient ends at the rectangle's far corner, not at its size: 10 + 100 = 110 and 20 + 40
    // = 60.
    void theBrandGradientRunsCornerToCorner()
    {
        const QLinearGradient g = ShieldColors::light().brandGradient(QRectF(10, 20, 100, 40));
        QCOMPARE(g.start(), QPointF(10, 20));
        QCOMPARE(g.finalStop(), QPointF(110, 60));
        QCOMPARE(g.stops().first().second, ShieldColors::light().brand);
        QCOMPARE(g.stops().last().second, ShieldColors::light().accent);
    }

    void cardsHaveElevationOnlyInTheLightTheme()
    {
        QCOMPARE(AppTheme::dark().cardElevation, 0);
        QCOMPARE(AppTheme::light().cardElevation, 6);
        // The dark primary is a colour of its own, so it is checked as a number; the light one is
        // simply the brand colour.
        QCOMPARE(AppTheme::dark().primary.rgba(), 0xFF4CB8FFu);
        QCOMPARE(AppTheme::light().primary, ShieldColors::light().brand);
        QCOMPARE(AppTheme::dark().error, ShieldColors::dark().danger);
    }

    // Weights snap to the nearest hundred and stay within 100 to 900. 650 goes up to 700, 149 down
    // to 100, and 1200 is cut to 900.
    void brandWeights_data()
    {
        QTest::addColumn<double>("weight");
        QTest::addColumn<int>("nominal");
        QTest::newRow("650 rounds up") << 650.0 << 700;
        QTest::newRow("640 rounds down") << 640.0 << 600;
        QTest::newRow("600") << 600.0 << 600;
        QTest::newRow("50 gives the lightest") << 50.0 << 100;
        QTest::newRow("149 gives the lightest") << 149.0 << 100;
        QTest::newRow("1200 gives the heaviest") << 1200.0 << 900;
    }

    void brandWeights()
    {
        QFETCH(double, weight);
        QFETCH(int, nominal);
        QCOMPARE(int(AppTheme::nominalWeight(weight)), nominal);
        const QFont f = AppTheme::brand(16, int(weight), -0.2);
        QCOMPARE(int(f.weight()), nominal);
        QCOMPARE(f.pixelSize(), 16);
        // -0.2 px is 12.8 sixty-fourths, so it is kept as -12/64 (-0.1875) or -13/64 (-0.203).
        // Both lie within the tolerance of 0.02.
        QVERIFY(qAbs(f.letterSpacing() + 0.2) < 0.02); // Qt keeps spacing in 1/64 px
    }

    void theBundledFontsAreLoaded()
    {
        QVERIFY(AppTheme::loadFonts());
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("Sora")));
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("Material Icons")));
        // QFontInfo reports the font that was really matched. QFont would only repeat the family
        // asked for, even if it had been substituted.
        QCOMPARE(QFontInfo(AppTheme::brand(20, 700)).family(), QStringLiteral("Sora"));
        QCOMPARE(QFontInfo(AppTheme::iconFont(20)).family(), QStringLiteral("Material Icons"));
    }

    // The outlined and rounded styles are fonts of their own: their glyphs differ from the filled ones.
    void iconStyles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("family");
        QTest::newRow("filled") << "shield" << "Material Icons";
        QTest::newRow("outlined") << "shield_outlined" << "Material Icons Outlined";
        QTest::newRow("rounded") << "shield_rounded" << "Material Icons Round";
    }
    void iconStyles()
    {
        QFETCH(QString, name);
        QFETCH(QString, family);
        QVERIFY(AppTheme::loadFonts());
        QCOMPARE(QFontInfo(AppTheme::iconFont(20, name)).family(), family);
        // Draws on a transparent canvas, so a pixel with any alpha at all is ink from the glyph.
        const auto draw = [](const QString &icon) {
            QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter p(&image);
            p.setFont(AppTheme::iconFont(24, icon));
            p.setPen(Qt::black);
            p.drawText(image.rect(), Qt::AlignCenter, AppTheme::iconGlyph(icon));
            return image;
        };
        const QImage shown = draw(name);
        int inked = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                inked += qAlpha(shown.pixel(x, y)) > 0;
        QVERIFY(inked > 40); // a glyph, not an empty box or nothing
        // The filled shield is the reference for the other rows, so it is not compared with
        // itself.
        if (name != QLatin1String("shield"))
            QVERIFY(shown != draw(QStringLiteral("shield")));
    }

    // A codepoint of 0 stands for an empty string, which is what an unknown name must give. A name
    // with a style suffix still has to find its glyph.
    void iconGlyphs_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("codepoint");
        QTest::newRow("help") << "help" << 0xE887;
        QTest::newRow("dark mode") << "dark_mode" << 0xE51C;
        QTest::newRow("style suffix falls back") << "info_outlined" << 0xE88E;
        QTest::newRow("rounded") << "close_rounded" << 0xE5CD;
        QTest::newRow("unknown") << "no_such_icon" << 0;
    }

    void iconGlyphs()
    {
        QFETCH(QString, name);
        QFETCH(int, codepoint);
        const QString glyph = AppTheme::iconGlyph(name);
        // The expected codepoints all fit in one UTF-16 unit, so the first QChar holds the whole
        // value.
        QCOMPARE(glyph.isEmpty() ? 0 : int(glyph.at(0).unicode()), codepoint);
    }

    // The theme is applied to the parent and asked for through the child, which has to pick it up
    // by inheritance, also when it changes later. Addresses are compared, so of() must return the
    // shared set itself and not an equal copy.
    void theSetInForceFollowsTheWidgetsPalette()
    {
        QWidget root;
        QWidget *child = new QWidget(&root);
        AppTheme::apply(&root, false);
        QCOMPARE(&ShieldColors::of(child), &ShieldColors::light());
        AppTheme::apply(&root, true);
        QCOMPARE(&ShieldColors::of(child), &ShieldColors::dark());
        QCOMPARE(AppTheme::of(child).onSurface.rgba(), 0xFFECEDF8u);
    }

    void followsTheDesktopAppearance()
    {
        SystemAppearance &system = SystemAppearance::instance();
        ThemeController theme(QStringLiteral("unused"), ThemeMode::System, true);
        const QString ns = QStringLiteral("org.freedesktop.appearance");
        ThemeController fixed(QStringLiteral("unused"), ThemeMode::Dark, true);
        QSignalSpy systemSpy(&theme, &ThemeController::changed);
        QSignalSpy fixedSpy(&fixed, &ThemeController::changed);
        // The scheme comes once wrapped in a QDBusVariant and once bare; applySetting has to
        // understand both.
        system.applySetting(ns, QStringLiteral("color-scheme"), QVariant::fromValue(QDBusVariant(uint(1))));
        QVERIFY(theme.isDark());
        system.applySetting(ns, QStringLiteral("color-scheme"), QVariant::fromValue(uint(2)));
        QVERIFY(!theme.isDark());
        QVERIFY(fixed.isDark());
        // Only the controller that follows the desktop tells its watchers.
        QCOMPARE(systemSpy.count(), 2);
        QCOMPARE(fixedSpy.count(), 0);

        const QString gnome = QStringLiteral("org.gnome.desktop.interface");
        system.applySetting(gnome, QStringLiteral("enable-animations"), QVariant::fromValue(QDBusVariant(false)));
        QVERIFY(reduceMotion());
        // A forced value wins over the desktop's, which still asks for reduced motion here.
        forceReduceMotion(false);
        QVERIFY(!reduceMotion());
        // nullopt lifts the override, and the desktop setting counts again. Both are state shared
        // by the whole process, so the test ends with no override and with animations on.
        forceReduceMotion(std::nullopt);
        system.applySetting(gnome, QStringLiteral("enable-animations"), QVariant(true));
        QVERIFY(!reduceMotion());
    }
};

// QTEST_MAIN creates the application object that the fonts and widgets above need before they can
// be used.
QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
