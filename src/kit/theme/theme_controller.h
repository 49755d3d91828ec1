#pragma once

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace vantel {

// The interface's own theme mode: follow the system, light or dark (in that order).
enum class ThemeMode { System, Light, Dark };

// The two settings that belong to the interface rather than to the engine, the theme mode and the mascot switch,
// kept in "ui.json" in the data folder. Listeners hear changed() after each change, before the file is written,
// and, in system mode, when the desktop switches between light and dark.
class ThemeController : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kFileName = "ui.json";
    // The most of the settings file that is read; a larger file counts as no settings.
    static constexpr qint64 kFileLimit = 64 * 1024;

    // Reads "ui.json" from the data folder; a missing, unreadable or malformed file gives dark mode with the mascot
    // on. Never fails.
    static QCoro::Task<std::unique_ptr<ThemeController>> load();
    // The same from a given file (what load() does with the data folder's "ui.json").
    static std::unique_ptr<ThemeController> read(const QString &path);

    ThemeController(QString path, ThemeMode mode, bool mascot, QObject *parent = nullptr);

    QString path() const { return m_path; }
    ThemeMode mode() const { return m_mode; }
    bool mascot() const { return m_mascot; }

    // Whether the dark theme is in force: dark mode, or system mode while the desktop prefers dark.
    bool isDark() const;

    // Each completes once the file has been written (or the write has failed; the new value then holds for this
    // run only). Setting the value already held does nothing.
    QCoro::Task<> set(ThemeMode mode);
    QCoro::Task<> setMascot(bool on);
    // system -> light -> dark -> system
    QCoro::Task<> cycle();

    static QString modeName(ThemeMode mode);
    static std::optional<ThemeMode> modeFromName(const QString &name);
    static ThemeMode next(ThemeMode mode);
    // The exact file text for a mode and switch, e.g. {"theme":"light","mascot":false}.
    static QByteArray fileText(ThemeMode mode, bool mascot);

signals:
    void changed();

private:
    bool save() const;

    QString m_path;
    ThemeMode m_mode;
    bool m_mascot;
};

} // namespace vantel
