#pragma once
// The registry of screens that vantel_screens renders. An area adds a file tools/screenshots/screens_<area>.cpp:
//
//     #include "screen_registry.h"
//     VANTEL_SCREENS(controls)
//     {
//         for (bool dark : {false, true}) {
//             auto *card = new FeatureCard(...);
//             ctx.shoot(ctx.stage(card, dark, {520, 260}), "controls_card_" + screens::themeName(dark));
//         }
//     }
//
// Each registered function may shoot any number of PNGs; names are file names without ".png".

#include "core/engine/engine_client.h"
#include "core/engine/protection_state.h"
#include "platform/host_services.h"

#include <QPainter>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace standin {
class Engine;
}

namespace screens {

class Context
{
public:
    explicit Context(QString outDir, qreal scale = 1.0);
    ~Context();

    QString outDir() const { return m_outDir; }

    // The in-process stand-in engine and a client pointed at it, started at first use.
    vantel::EngineClient &client();
    standin::Engine &engine();

    // A page-like frame in the light or dark theme (the page background colour, the theme's palette and fonts)
    // holding content at the given size with a margin round it. The stage owns the content.
    QWidget *stage(QWidget *content, bool dark, QSize size, int margin = 24);

    // Shows the widget offscreen, lets events and animations run for settleMs, renders it into
    // OUT_DIR/<name>.png and deletes it. Returns false when the file could not be written.
    bool shoot(QWidget *widget, const QString &name, int settleMs = 250);

    // A window manager that moves no real window: it keeps the states it is told and reports them as events.
    vantel::host::WindowManager &windows();

    // Runs the event loop for a while (animations, answers of the stand-in engine).
    static void settle(int ms);

    int written() const { return m_written; }
    int failed() const { return m_failed; }

private:
    struct Engine;
    QString m_outDir;
    qreal m_scale;
    std::unique_ptr<Engine> m_engine;
    std::unique_ptr<vantel::host::WindowManager> m_windows;
    int m_written = 0;
    int m_failed = 0;
};

using RenderFn = std::function<void(Context &)>;

struct Entry
{
    QString name;
    RenderFn render;
};

std::vector<Entry> &registry();

struct Registrar
{
    Registrar(const char *name, RenderFn render) { registry().push_back({QString::fromLatin1(name), std::move(render)}); }
};

inline QString themeName(bool dark)
{
    return dark ? QStringLiteral("dark") : QStringLiteral("light");
}

// The modal barrier: the page dimmed behind the dialog.
class Barrier : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, 120));
    }
};

// The five protection states in their declared order, with a file-name word for each.
std::vector<std::pair<vantel::ProtectionState, QString>> allStates();

} // namespace screens

#define VANTEL_SCREENS(area)                                                                                          \
    static void area##_screens(screens::Context &ctx);                                                                \
    static const screens::Registrar area##_screens_registrar(#area, &area##_screens);                                 \
    static void area##_screens(screens::Context &ctx)
