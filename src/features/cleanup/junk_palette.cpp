/*
 * Maps junk categories to how they look: fixed tables turn a key into a title and icon, and a
 * palette built from the theme turns a place in the list into a colour. Icons depend on the key
 * alone and colours on position, so a category can change colour when its place changes. The
 * tables are built once and shared by reference, while the palette is built anew on each call and
 * so follows the ShieldColors passed in.
 */
#include "features/cleanup/junk_palette.h"

#include "kit/theme/shield_colors.h"

#include <algorithm>

namespace vantel::junk {

const QList<CategoryInfo> &quickCategories()
{
    // Built once, on the first call, and kept until the program ends, so callers may hold on to
    // the returned reference.
    static const QList<CategoryInfo> table{
        {QStringLiteral("temp"), QStringLiteral("Temporary files"), QStringLiteral("folder_delete")},
        {QStringLiteral("browser"), QStringLiteral("Browser cache"), QStringLiteral("public")},
        {QStringLiteral("crash"), QStringLiteral("Crash reports"), QStringLiteral("bug_report")},
        {QStringLiteral("app_caches"), QStringLiteral("App caches"), QStringLiteral("apps")},
        {QStringLiteral("logs"), QStringLiteral("App logs"), QStringLiteral("receipt_long")},
        {QStringLiteral("recycle"), QStringLiteral("Trash"), QStringLiteral("delete")},
    };
    return table;
}

const QList<CategoryInfo> &deepCategories()
{
    // Keys here must differ from those in quickCategories(): iconFor() searches that table first,
    // so a repeated key would hide the icon of this row. Icons may repeat, as the one that browser
    // and opera_cache share.
    static const QList<CategoryInfo> table{
        {QStringLiteral("xcode"), QStringLiteral("Xcode build data"), QStringLiteral("developer_mode")},
        {QStringLiteral("ios_simulators"), QStringLiteral("iOS simulator data"),
         QStringLiteral("phone_iphone")},
        {QStringLiteral("ide_caches"), QStringLiteral("Developer and creative app caches"),
         QStringLiteral("code")},
        {QStringLiteral("dev_caches"), QStringLiteral("Developer caches"), QStringLiteral("terminal")},
        {QStringLiteral("homebrew"), QStringLiteral("Homebrew"), QStringLiteral("sports_bar")},
        {QStringLiteral("android_emulators"), QStringLiteral("Android emulator data"),
         QStringLiteral("android")},
        {QStringLiteral("docker"), QStringLiteral("Docker"), QStringLiteral("view_in_ar")},
        {QStringLiteral("jenkins"), QStringLiteral("Jenkins workspaces"), QStringLiteral("engineering")},
        {QStringLiteral("conda"), QStringLiteral("Conda package downloads"), QStringLiteral("inventory_2")},
        {QStringLiteral("iphone_backups"), QStringLiteral("iPhone and iPad backups"),
         QStringLiteral("phone_iphone_rounded")},
        {QStringLiteral("android_avds"), QStringLiteral("Android emulators"),
         QStringLiteral("phone_android")},
        {QStringLiteral("sdk_versions"), QStringLiteral("Older Android SDK versions"),
         QStringLiteral("layers")},
        {QStringLiteral("language_versions"), QStringLiteral("Older Node.js, Ruby and Python versions"),
         QStringLiteral("data_object")},
        {QStringLiteral("ai_models"), QStringLiteral("Downloaded AI models"), QStringLiteral("psychology")},
        {QStringLiteral("simulators"), QStringLiteral("iOS simulators"), QStringLiteral("tablet_mac")},
        {QStringLiteral("xcode_archives"), QStringLiteral("Old Xcode archives"), QStringLiteral("archive")},
        {QStringLiteral("mail_downloads"), QStringLiteral("Mail attachment copies"), QStringLiteral("mail")},
        {QStringLiteral("installers"), QStringLiteral("Old installers"), QStringLiteral("install_desktop")},
        {QStringLiteral("opera_cache"), QStringLiteral("Opera browser cache"), QStringLiteral("public")},
        {QStringLiteral("partial_downloads"), QStringLiteral("Unfinished downloads"),
         QStringLiteral("download")},
    };
    return table;
}

QList<QColor> junkPalette(const ShieldColors &colors)
{
    // Order matters, since colourAt() picks by index, and the muted colour must stay last because
    // later places share it. The two fixed colours are ARGB values with full opacity and do not
    // change with the theme.
    return {colors.brand,
            colors.accent,
            QColor::fromRgba(0xFF8B5CF6u),
            colors.warning,
            colors.success,
            QColor::fromRgba(0xFFEC4899u),
            withOpacity(colors.muted, 0.55)};
}

QColor colourAt(const ShieldColors &colors, qsizetype place)
{
    const QList<QColor> palette = junkPalette(colors);
    // Clamping makes any place valid: place 2 gives the third colour, place 9 gives index 6, the
    // muted one, and -1 gives the first.
    return palette.at(std::clamp<qsizetype>(place, 0, palette.size() - 1));
}

QString iconFor(const QString &key)
{
    // Pointers let the loop walk both tables without copying them. The comparison is exact and
    // case-sensitive.
    for (const QList<CategoryInfo> *table : {&quickCategories(), &deepCategories()})
        for (const CategoryInfo &row : *table)
            if (row.key == key)
                return row.icon;
    return QStringLiteral("insert_drive_file");
}

} // namespace vantel::junk
